/*
 * Frames a component's property records as a stream and reads them back. The component describes
 * itself by filling a PropertyTable through declareProperties(), and the same bindings serve both
 * directions. The full-stream functions add or check the signature and leave the rest to the
 * nested-component ones, so both forms share one layout after the signature.
 */
#include "foundation/config/component_stream.h"

#include "foundation/config/property_table.h"

namespace vx {
namespace {

constexpr char kStreamSignature[] = "TPF0";

}  // namespace

void writeNestedComponent(ComponentWriter& w, const Component& component) {
    w.writeShortString(component.streamClassName());
    w.writeShortString(component.name());
    PropertyTable table;
    // Writing only reads through the bindings.
    const_cast<Component&>(component).declareProperties(table);
    table.writeRecords(w);
    w.writeListEnd();  // properties
    w.writeListEnd();  // child objects
}

QByteArray writeComponentStream(const Component& component) {
    ComponentWriter w;
    // The explicit 4 leaves out the literal's terminating null.
    w.writeRaw(QByteArrayView(kStreamSignature, 4));
    writeNestedComponent(w, component);
    return w.takeBytes();
}

QString readNestedComponentClass(ComponentReader& r) {
    // Flag byte: upper four bits set; bit 1 announces a child position (an integer).
    if ((r.peekByte() & 0xF0) == 0xF0) {
        // 0xF2 is followed by an integer, 0xF0 is not. A class name must stay under 240 bytes, or
        // its length byte would be taken for flags.
        const std::uint8_t flags = r.readByte();
        if (flags & 0x02)
            r.readIntegerValue();
    }
    return r.readShortString();
}

void readNestedComponentBody(ComponentReader& r, Component& component) {
    component.setName(r.readShortString());
    PropertyTable table;
    component.declareProperties(table);
    table.readRecords(r);
    if (r.readByte() != 0)
        throw ComponentStreamError("child objects are not supported");
    // Reached only after the child list end was accepted, so loaded() does not run on a partly
    // read object.
    component.loaded();
}

void readComponentStream(ComponentReader& r, Component& component) {
    if (r.readBytes(4) != QByteArrayView(kStreamSignature, 4))
        throw ComponentStreamError("not a component stream");
    readNestedComponentClass(r);  // class name, not checked
    readNestedComponentBody(r, component);
}

// Catches std::exception, not just ComponentStreamError, so standard exceptions thrown while
// properties are set or in loaded() also give false.
bool readComponentStream(QByteArrayView data, Component& component) {
    try {
        ComponentReader r(data);
        readComponentStream(r, component);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace vx
