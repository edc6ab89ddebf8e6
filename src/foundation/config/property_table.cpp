/*
 * Maps an object's declared properties to named stream records and back. Every add or bind
 * overload appends a Binding whose closures hold the member's reference or the accessors, so a
 * table must not outlive the object it was declared for. Writing walks the bindings in declaration
 * order, while reading follows the stream's order and looks each record up by name. Collections
 * recurse: every item declares a table of its own, which writes or reads that item's records. A
 * reading closure has to consume its whole value even when it rejects it, because the next
 * record's name starts right behind it.
 */
#include "foundation/config/property_table.h"

#include "foundation/config/data_collection.h"

namespace vx {
namespace {

// Reads a collection value in place: the stored items replace the existing ones, but an
// empty stored collection leaves them.
void readCollection(ComponentReader& r, DataCollectionBase& collection) {
    ComponentReader::DepthGuard guard(r);
    bool cleared = false;
    while (!r.atListEnd()) {
        // The index is optional and stands before the item's list tag. Peeking leaves the tag in
        // place, so readIntegerValue can take tag and number together.
        if (isIntegerTag(r.peekTag()))
            r.readIntegerValue();  // an item's index, not used
        // Clearing waits until something other than the list end has been seen, and happens once;
        // clearing for each item would leave only the last one.
        if (!cleared) {
            collection.clear();
            cleared = true;
        }
        if (r.readTag() != ValueTag::vaList)
            throw ComponentStreamError("collection item expected");
        // The item joins the collection before it is read, so the table binds to its final place.
        // Properties missing from its records keep the values the new item started with.
        DataCollectionItem& item = collection.appendItem();
        PropertyTable table;
        item.declareProperties(table);
        ComponentReader::DepthGuard itemGuard(r);
        table.readRecords(r);
    }
    // atListEnd only looks at the end marker; this consumes it, so that the caller continues at
    // the next record.
    r.readByte();
}

// Writes the collection tag, then for each item a list tag, its records and a list end, and last
// the collection's own list end. No item index is written. An empty collection is just the tag and
// one list end.
void writeCollection(ComponentWriter& w, const DataCollectionBase& collection, bool everyProperty) {
    w.writeTag(ValueTag::vaCollection);
    for (int i = 0; i < collection.count(); ++i) {
        w.writeTag(ValueTag::vaList);
        PropertyTable table;
        // Writing only reads through the bindings.
        const_cast<DataCollectionItem&>(collection.itemAt(i)).declareProperties(table);
        // Passing the flag on makes a full copy ignore the storing rules of nested items too.
        table.writeRecords(w, everyProperty);
        w.writeListEnd();
    }
    w.writeListEnd();
}

// Gives nullopt when the value is no boolean, with its payload consumed all the same. vaTrue and
// vaFalse carry no payload, so nothing more is read for them.
std::optional<bool> booleanOf(ComponentReader& r, ValueTag tag) {
    if (tag == ValueTag::vaTrue)
        return true;
    if (tag == ValueTag::vaFalse)
        return false;
    if (tag == ValueTag::vaIdent) {
        const QString ident = r.readShortString();
        if (ident.compare(u"True", Qt::CaseInsensitive) == 0)
            return true;
        if (ident.compare(u"False", Qt::CaseInsensitive) == 0)
            return false;
        return std::nullopt;
    }
    r.skipValue(tag);
    return std::nullopt;
}

// Finds a name's index ignoring case, or -1. With the names "cmCtrl" and "cmUDP", "CMUDP" gives 1.
// Of equal names the first wins.
int ordinalOf(EnumNames names, QStringView name) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (name.compare(QLatin1StringView(names[i]), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// Rules add up: the existing one is moved into the new closure and tested first, so `stored` is
// not called when the kind's rule already refuses. Calling this twice requires both conditions.
PropertyTable::Binding& PropertyTable::Binding::storedWhen(std::function<bool()> stored) {
    if (stored_) {
        stored_ = [kindRule = std::move(stored_), extra = std::move(stored)] {
            return kindRule() && extra();
        };
    } else {
        stored_ = std::move(stored);
    }
    return *this;
}

// Drops every rule set so far, those from storedWhen included, so the order in a chain matters: a
// storedWhen after this call becomes the only rule.
PropertyTable::Binding& PropertyTable::Binding::alwaysStored() {
    stored_ = nullptr;
    return *this;
}

// A deque keeps references to its elements valid when more are added at the end, so a returned
// Binding can still be changed after later declarations.
PropertyTable::Binding& PropertyTable::append(QString recordName) {
    Binding& b = bindings_.emplace_back();
    b.recordName_ = std::move(recordName);
    return b;
}

template <>
PropertyTable::Binding& PropertyTable::bind<bool>(const QString& name, Getter<bool> get,
                                                  Setter<bool> set) {
    Binding& b = append(name);
    b.write_ = [name, get](ComponentWriter& w, bool) {
        w.writeShortString(name);
        w.writeBoolean(get());
    };
    b.read_ = [set](ComponentReader& r, ValueTag tag) {
        if (const auto v = booleanOf(r, tag))
            set(*v);
    };
    return b;
}

template <>
PropertyTable::Binding& PropertyTable::bind<qint64>(const QString& name, Getter<qint64> get,
                                                    Setter<qint64> set) {
    Binding& b = append(name);
    b.write_ = [name, get](ComponentWriter& w, bool) {
        w.writeShortString(name);
        w.writeInteger(get());
    };
    // An integer tag of any width is accepted, since the writer picks the width by the value and
    // not by the property's type.
    b.read_ = [set](ComponentReader& r, ValueTag tag) {
        if (isIntegerTag(tag))
            set(r.readIntegerPayload(tag));
        else
            r.skipValue(tag);
    };
    return b;
}

// For example, a stored 4294967297 (2^32 + 1) is set as 1, and 4294967295 as -1.
template <>
PropertyTable::Binding& PropertyTable::bind<int>(const QString& name, Getter<int> get,
                                                 Setter<int> set) {
    // A 64-bit value read into a 32-bit property keeps its low 32 bits.
    return bind<qint64>(
        name, [get] { return qint64{get()}; },
        [set](const qint64& v) { set(static_cast<int>(static_cast<qint32>(v))); });
}

template <>
PropertyTable::Binding& PropertyTable::bind<double>(const QString& name, Getter<double> get,
                                                    Setter<double> set) {
    Binding& b = append(name);
    // The comparison is exact: a tiny value such as 1e-300 is written, negative zero equals 0.0
    // and is not, and NaN differs from 0.0 and is.
    b.stored_ = [get] { return get() != 0.0; };
    b.write_ = [name, get](ComponentWriter& w, bool) {
        w.writeShortString(name);
        w.writeExtended(get());
    };
    // Integer tags are accepted as well, so a whole number stored as an integer still reaches a
    // floating-point property.
    b.read_ = [set](ComponentReader& r, ValueTag tag) {
        if (isFloatTag(tag) || isIntegerTag(tag))
            set(r.readFloatPayload(tag));
        else
            r.skipValue(tag);
    };
    return b;
}

template <>
PropertyTable::Binding& PropertyTable::bind<QString>(const QString& name, Getter<QString> get,
                                                     Setter<QString> set) {
    Binding& b = append(name);
    b.stored_ = [get] { return !get().isEmpty(); };
    b.write_ = [name, get](ComponentWriter& w, bool) {
        w.writeShortString(name);
        w.writeText(get());
    };
    b.read_ = [set](ComponentReader& r, ValueTag tag) {
        if (isTextTag(tag))
            set(r.readTextPayload(tag));
        else
            r.skipValue(tag);
    };
    return b;
}

template <>
PropertyTable::Binding& PropertyTable::bind<QStringList>(const QString& name,
                                                         Getter<QStringList> get,
                                                         Setter<QStringList> set) {
    Binding& b = append(name + QStringLiteral(".Strings"));
    b.stored_ = [get] { return !get().isEmpty(); };
    // The closure copies the full record name, suffix included, so the name written is the one
    // find() compares on reading: "Lines" is stored as "Lines.Strings".
    b.write_ = [record = b.recordName_, get](ComponentWriter& w, bool) {
        w.writeShortString(record);
        w.writeTag(ValueTag::vaList);
        for (const QString& line : get())
            w.writeText(line);
        w.writeListEnd();
    };
    b.read_ = [set](ComponentReader& r, ValueTag tag) {
        if (tag != ValueTag::vaList) {
            r.skipValue(tag);
            return;
        }
        ComponentReader::DepthGuard guard(r);
        // Lines are gathered apart from the property. One item that is no text stops the
        // assignment but not the loop: for text, integer, text all three are consumed and the
        // property stays unchanged.
        QStringList lines;
        bool fits = true;
        while (!r.atListEnd()) {
            const ValueTag t = r.readTag();
            if (isTextTag(t)) {
                lines << r.readTextPayload(t);
            } else {
                r.skipValue(t);
                fits = false;
            }
        }
        r.readByte();
        if (fits)
            set(lines);
    };
    return b;
}

template <>
PropertyTable::Binding& PropertyTable::bind<Picture>(const QString& name, Getter<Picture> get,
                                                     Setter<Picture> set) {
    Binding& b = append(name + QStringLiteral(".Data"));
    b.stored_ = [get] { return get().hasGraphic(); };
    b.write_ = [record = b.recordName_, get](ComponentWriter& w, bool) {
        w.writeShortString(record);
        w.writeBinary(get().streamData());
    };
    b.read_ = [set](ComponentReader& r, ValueTag tag) {
        if (tag != ValueTag::vaBinary) {
            r.skipValue(tag);
            return;
        }
        // The payload has left the stream before it is parsed, so a rejected picture keeps the old
        // value and reading goes on at the next record. A payload with an unknown kind name does
        // parse, and replaces the property with a picture without graphic.
        if (auto p = Picture::fromStreamData(r.readBinaryPayload()))
            set(*p);
    };
    return b;
}

PropertyTable::Binding& PropertyTable::add(const QString& name, bool& value) {
    return bind<bool>(
        name, [&value] { return value; }, [&value](const bool& v) { value = v; });
}

PropertyTable::Binding& PropertyTable::add(const QString& name, int& value) {
    return bind<int>(
        name, [&value] { return value; }, [&value](const int& v) { value = v; });
}

PropertyTable::Binding& PropertyTable::add(const QString& name, qint64& value) {
    return bind<qint64>(
        name, [&value] { return value; }, [&value](const qint64& v) { value = v; });
}

PropertyTable::Binding& PropertyTable::add(const QString& name, double& value) {
    return bind<double>(
        name, [&value] { return value; }, [&value](const double& v) { value = v; });
}

PropertyTable::Binding& PropertyTable::add(const QString& name, QString& value) {
    return bind<QString>(
        name, [&value] { return value; }, [&value](const QString& v) { value = v; });
}

PropertyTable::Binding& PropertyTable::add(const QString& name, QStringList& value) {
    return bind<QStringList>(
        name, [&value] { return value; }, [&value](const QStringList& v) { value = v; });
}

PropertyTable::Binding& PropertyTable::add(const QString& name, Picture& value) {
    return bind<Picture>(
        name, [&value] { return value; }, [&value](const Picture& v) { value = v; });
}

// The one kind whose write closure uses everyProperty, because its items have storing rules of
// their own. Any tag other than vaCollection is skipped and leaves the items alone.
PropertyTable::Binding& PropertyTable::add(const QString& name, DataCollectionBase& collection) {
    Binding& b = append(name);
    b.write_ = [name, &collection](ComponentWriter& w, bool everyProperty) {
        w.writeShortString(name);
        writeCollection(w, collection, everyProperty);
    };
    b.read_ = [&collection](ComponentReader& r, ValueTag tag) {
        if (tag == ValueTag::vaCollection)
            readCollection(r, collection);
        else
            r.skipValue(tag);
    };
    return b;
}

// The closures copy the span, not the names, so the name array must live as long as the table. A
// name's position is the value's ordinal, so reordering the array changes what stored names mean.
PropertyTable::Binding& PropertyTable::addEnum(const QString& name, EnumNames names,
                                               Getter<int> get, Setter<int> set) {
    Binding& b = append(name);
    b.write_ = [name, names, get](ComponentWriter& w, bool) {
        // The range is checked before the record name goes out; a name without a value behind it
        // would make the reader take the next record's bytes for the value.
        const int v = get();
        if (v < 0 || static_cast<size_t>(v) >= names.size())
            return;  // a value without a name cannot be written
        w.writeShortString(name);
        w.writeIdent(QString::fromLatin1(names[static_cast<size_t>(v)]));
    };
    b.read_ = [names, set](ComponentReader& r, ValueTag tag) {
        if (tag != ValueTag::vaIdent) {
            r.skipValue(tag);
            return;
        }
        // The identifier is consumed before the lookup, so an unknown name only leaves the
        // property as it was.
        const int v = ordinalOf(names, r.readShortString());
        if (v >= 0)
            set(v);
    };
    return b;
}

// nameOf and bitOf are inverses. With no names and the range 1..8, a mask of 6 has bits 1 and 2
// and is written as "1" and "2"; reading these back gives 2 + 4 = 6.
PropertyTable::Binding& PropertyTable::addSet(const QString& name, quint64& members,
                                              SetMembers naming) {
    auto nameOf = [naming](int bit) -> QString {
        if (!naming.names.empty())
            return static_cast<size_t>(bit) < naming.names.size()
                       ? QString::fromLatin1(naming.names[static_cast<size_t>(bit)])
                       : QString();
        return bit >= naming.low && bit <= naming.high ? QString::number(bit) : QString();
    };
    auto bitOf = [naming](QStringView member) -> int {
        if (!naming.names.empty())
            return ordinalOf(naming.names, member);
        bool ok = false;
        const int v = member.toInt(&ok);
        return ok && v >= naming.low && v <= naming.high && v < 64 ? v : -1;
    };
    Binding& b = append(name);
    b.write_ = [name, &members, nameOf](ComponentWriter& w, bool) {
        QStringList list;
        for (int bit = 0; bit < 64; ++bit) {
            // The shifted one must be 64 bits wide, as an int could not be shifted up to bit 63.
            // Bits without a name are left out of the written set.
            if (members & (quint64{1} << bit)) {
                const QString n = nameOf(bit);
                if (!n.isEmpty())
                    list << n;
            }
        }
        w.writeShortString(name);
        w.writeSet(list);
    };
    b.read_ = [&members, bitOf](ComponentReader& r, ValueTag tag) {
        if (tag != ValueTag::vaSet) {
            r.skipValue(tag);
            return;
        }
        // The mask is built aside and assigned only once every member is known, so a set is taken
        // whole or not at all. An empty set gives 0.
        quint64 value = 0;
        for (const QString& m : r.readSetPayload()) {
            const int bit = bitOf(m);
            if (bit < 0 || bit >= 64)
                return;  // an unknown member: the property is left as it was
            value |= quint64{1} << bit;
        }
        members = value;
    };
    return b;
}

PropertyTable::Binding& PropertyTable::addData(const QString& name,
                                               std::function<std::optional<QByteArray>()> write,
                                               std::function<void(QByteArray)> read) {
    Binding& b = append(name);
    // Nullopt writes nothing, not even the name, while an empty array still writes a record with
    // the count 0.
    b.write_ = [name, write](ComponentWriter& w, bool) {
        const std::optional<QByteArray> bytes = write();
        if (!bytes)
            return;
        w.writeShortString(name);
        w.writeInteger(bytes->size());
        w.writeRaw(*bytes);
    };
    // The raw bytes have no tag, so this kind reads its record itself: first the tagged count,
    // then that many bytes.
    b.readRecord_ = [read](ComponentReader& r) {
        const qint64 n = r.readIntegerValue();
        read(r.readBytes(n));
    };
    return b;
}

// `read` must consume exactly what `write` produced, since readRecords takes the next byte as the
// start of a record name or the list end.
PropertyTable::Binding& PropertyTable::addDefined(const QString& name,
                                                  std::function<void(ComponentWriter&)> write,
                                                  std::function<void(ComponentReader&)> read) {
    Binding& b = append(name);
    b.write_ = [name, write](ComponentWriter& w, bool) {
        w.writeShortString(name);
        write(w);
    };
    b.readRecord_ = std::move(read);
    return b;
}

// When two bindings share a record name, the one declared first receives the value.
const PropertyTable::Binding* PropertyTable::find(QStringView recordName) const {
    for (const Binding& b : bindings_) {
        if (recordName.compare(b.recordName_, Qt::CaseInsensitive) == 0)
            return &b;
    }
    return nullptr;
}

void PropertyTable::writeRecords(ComponentWriter& w, bool everyProperty) const {
    for (const Binding& b : bindings_) {
        // An empty stored_ means the record has no rule. It is tested first because calling an
        // empty std::function throws.
        if (!everyProperty && b.stored_ && !b.stored_())
            continue;
        b.write_(w, everyProperty);
    }
}

void PropertyTable::readRecords(ComponentReader& r) const {
    while (!r.atListEnd()) {
        const QString name = r.readShortString();
        const Binding* b = find(name);
        // This comes before the tag is read, because these bindings expect the stream just behind
        // the name. They have no read_ closure, hence the continue.
        if (b && b->readRecord_) {
            b->readRecord_(r);
            continue;
        }
        const ValueTag tag = r.readTag();
        if (b)
            b->read_(r, tag);
        else
            r.skipValue(tag);
    }
    // Taking the list end here lets readCollection go straight on to the next item or its own end.
    r.readByte();
}

}  // namespace vx
