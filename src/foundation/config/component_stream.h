#pragma once
// The component stream: "TPF0", an optional flag byte (read only), the class name and the
// object name as short strings, the property records, the end of the property list and the
// end of the (always empty) child list.

#include "foundation/config/component.h"
#include "foundation/config/component_reader.h"
#include "foundation/config/component_writer.h"

#include <QByteArray>
#include <QByteArrayView>

namespace vx {

QByteArray writeComponentStream(const Component& component);

// A component written inside another one's defined property: its class name and object
// name, its property records, the end of its properties and the end of its (empty) child
// list, as the stream writes every component after the signature.
void writeNestedComponent(ComponentWriter& writer, const Component& component);
// Reading a nested component takes two calls: the head (an optional flag byte and the class
// name, which the caller makes an object of) and then the rest into that object (its name,
// its properties, the child list end; `loaded()` runs at the end). Both throw
// ComponentStreamError.
QString readNestedComponentClass(ComponentReader& reader);
void readNestedComponentBody(ComponentReader& reader, Component& component);

// Reads a component stream into an existing object: the class name is not checked, the
// object name is taken, unknown properties are skipped, and `loaded()` runs at the end.
// Properties read before a failure keep their new values. Throws ComponentStreamError.
void readComponentStream(ComponentReader& reader, Component& component);
// The same, false on any failure.
bool readComponentStream(QByteArrayView data, Component& component);

}  // namespace vx
