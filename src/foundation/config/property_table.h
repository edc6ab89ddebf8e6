#pragma once
// The published properties of one object, declared in order, with how each is written to
// and read from the component stream. Subclasses declare them once:
//
//     void HotStandbyConfig::declareProperties(PropertyTable& t) {
//         DataComponent::declareProperties(t);
//         t.add("Enabled", enabled);
//         t.add("RelayPort", relayPort);
//         t.addEnum("ConnMode", connMode, kConnModeNames);
//         t.add("Group", [this] { return group; }, [this](int v) { setGroup(v); });
//     }
//
// Defaults are the members' initial values: a property missing from a stream keeps them.
//
// How each kind is written (reading accepts more, see the .cpp):
//   bool             vaFalse / vaTrue, always
//   int, qint64      the smallest integer tag, always
//   double           vaExtended, not when exactly 0 (floating point and date-time)
//   QString          by content (ComponentWriter::writeText), not when empty
//   QStringList      record "<name>.Strings": a list of texts, not when empty
//   Picture          record "<name>.Data": binary, only when a graphic is held
//   collection       vaCollection of items, always
//   enumeration      vaIdent with the value's name, always
//   set              vaSet with the member names, always
//   data             an integer N and N raw bytes, when the writer gives bytes
//   defined          whatever the class writes after the name, always

#include "foundation/config/component_reader.h"
#include "foundation/config/component_writer.h"
#include "foundation/config/picture.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <type_traits>

namespace vx {

class DataCollectionBase;

// Names of an enumeration's values, index = ordinal ("cmCtrl", "cmUDP", ...).
using EnumNames = std::span<const char* const>;

// Members of a set property held as a bit mask (bit v for ordinal v, v < 64): named by
// `names`, or, when `names` is empty, by their decimal number in low..high.
struct SetMembers {
    EnumNames names;
    int low = 0;
    int high = -1;
    static SetMembers range(int low, int high) { return SetMembers{{}, low, high}; }
};

class PropertyTable {
public:
    class Binding {
    public:
        // An extra rule for writing: the record is written only when `stored` holds (and
        // the kind's own rule, such as "not when empty", allows it).
        Binding& storedWhen(std::function<bool()> stored);
        // Written whatever the value, also a float of 0 or an empty text (a value whose
        // default on creation is something else must survive a save and reload).
        Binding& alwaysStored();

        const QString& recordName() const { return recordName_; }

    private:
        friend class PropertyTable;
        QString recordName_;
        std::function<bool()> stored_;
        std::function<void(ComponentWriter&, bool)> write_;     // writes the whole record
        std::function<void(ComponentReader&, ValueTag)> read_;  // reads the value after its tag
        std::function<void(ComponentReader&)> readRecord_;      // data: all after the name
    };

    template <class T>
    using Getter = std::function<T()>;
    template <class T>
    using Setter = std::function<void(const T&)>;

    // Members bound by reference; the kind follows from the member's type.
    Binding& add(const QString& name, bool& value);
    Binding& add(const QString& name, int& value);
    Binding& add(const QString& name, qint64& value);
    Binding& add(const QString& name, double& value);
    Binding& add(const QString& name, QString& value);
    Binding& add(const QString& name, QStringList& value);
    Binding& add(const QString& name, Picture& value);
    Binding& add(const QString& name, DataCollectionBase& collection);

    // Accessor pairs (a getter and a setter with side effects) of the same kinds.
    template <class G, class S>
    requires std::invocable<G&> Binding& add(const QString& name, G get, S set) {
        using T = std::remove_cvref_t<std::invoke_result_t<G&>>;
        return bind<T>(name, Getter<T>(std::move(get)), Setter<T>(std::move(set)));
    }

    template <class E>
    requires std::is_enum_v<E> Binding& addEnum(const QString& name, E& value, EnumNames names) {
        return addEnum(
            name, names, [&value] { return static_cast<int>(value); },
            [&value](const int& v) { value = static_cast<E>(v); });
    }
    Binding& addEnum(const QString& name, EnumNames names, Getter<int> get, Setter<int> set);

    Binding& addSet(const QString& name, quint64& members, SetMembers naming);

    // A record defined by the class itself: `write` gives the bytes (nullopt: no record),
    // `read` receives them.
    Binding& addData(const QString& name, std::function<std::optional<QByteArray>()> write,
                     std::function<void(QByteArray)> read);

    // A record defined by the class itself whose value is not one of the stream's tagged
    // values (a count followed by nested components): `write` writes the value after the
    // name and is always called; `read` reads it from just after the name.
    Binding& addDefined(const QString& name, std::function<void(ComponentWriter&)> write,
                        std::function<void(ComponentReader&)> read);

    // The binding whose record name matches, ignoring case; nullptr when none does.
    const Binding* find(QStringView recordName) const;

    // Writes every stored record (names and values); not the list end. With `everyProperty`
    // the storing rules are ignored, so that reading the records back sets every property
    // (copying between objects of one class).
    void writeRecords(ComponentWriter& w, bool everyProperty = false) const;
    // Reads records up to and including the list end. Unknown records and values that do
    // not fit a property are skipped; a broken stream throws ComponentStreamError.
    void readRecords(ComponentReader& r) const;

private:
    template <class T>
    Binding& bind(const QString& name, Getter<T> get, Setter<T> set);

    Binding& append(QString recordName);

    std::deque<Binding> bindings_;
};

template <>
PropertyTable::Binding& PropertyTable::bind<bool>(const QString&, Getter<bool>, Setter<bool>);
template <>
PropertyTable::Binding& PropertyTable::bind<int>(const QString&, Getter<int>, Setter<int>);
template <>
PropertyTable::Binding& PropertyTable::bind<qint64>(const QString&, Getter<qint64>, Setter<qint64>);
template <>
PropertyTable::Binding& PropertyTable::bind<double>(const QString&, Getter<double>, Setter<double>);
template <>
PropertyTable::Binding& PropertyTable::bind<QString>(const QString&, Getter<QString>,
                                                     Setter<QString>);
template <>
PropertyTable::Binding& PropertyTable::bind<QStringList>(const QString&, Getter<QStringList>,
                                                         Setter<QStringList>);
template <>
PropertyTable::Binding& PropertyTable::bind<Picture>(const QString&, Getter<Picture>,
                                                     Setter<Picture>);

}  // namespace vx
