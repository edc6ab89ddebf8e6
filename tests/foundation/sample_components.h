/*
 * Supplies the objects and raw bytes that component stream tests feed to a reader or compare with
 * a writer's result. Each sample class gives a stream class name and, in declareProperties, ties
 * property names to its own members through a PropertyTable, so the same declaration can serve
 * both directions. StreamBytes works from the other side: its calls are chained in stream order,
 * header first, then property bytes, then end, and data hands over the result.
 */
#pragma once
// Small configuration classes for the component stream tests: one of every property kind.

#include "foundation/config/data_collection.h"
#include "foundation/config/data_component.h"
#include "foundation/config/picture.h"
#include "foundation/config/property_table.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace vx::test {

// The order must match kModeNames, because addEnum gets that array beside the value: cmUDP is 1
// and pairs with kModeNames[1].
enum class Mode { cmCtrl, cmUDP, cmCOM, cmTCP };
inline constexpr const char* kModeNames[] = {"cmCtrl", "cmUDP", "cmCOM", "cmTCP"};
inline constexpr const char* kColourNames[] = {"clRed", "clGreen", "clBlue"};

class SampleItem : public DataCollectionItem {
public:
    QString userName = QStringLiteral("guest");
    int group = 15;

    QString streamClassName() const override { return QStringLiteral("TSampleItem"); }
    void declareProperties(PropertyTable& t) override {
        t.add(QStringLiteral("UserName"), userName);
        t.add(QStringLiteral("Group"), group);
    }
};

class OtherItem : public DataCollectionItem {
public:
    QString userName;
    QString streamClassName() const override { return QStringLiteral("TOtherItem"); }
    void declareProperties(PropertyTable& t) override {
        t.add(QStringLiteral("UserName"), userName);
    }
};

// Every kind of property, plain file.
class SampleConfig : public DataComponent {
public:
    SampleConfig() = default;
    explicit SampleConfig(FileWrapping w) : DataComponent(w) {}

    bool enabled = false;
    int port = 7600;
    qint64 big = 0;
    // Eight hours as a fraction of a day, about 0.3333. The operands must be floating point, since
    // 8 / 24 in integers gives 0.
    double openTime = 8.0 / 24.0;
    QString remoteIP = QStringLiteral("0.0.0.0");
    QStringList lines;
    Picture logo;
    Mode mode = Mode::cmCtrl;
    quint64 weekDays = 0b0111'1100;  // days 2..6
    quint64 colours = 0;
    DataCollection<SampleItem> items;
    QByteArray blob;
    // Counts the calls of loaded(), so a test can tell one call from none or from several.
    int loadedCalls = 0;

    QString streamClassName() const override { return QStringLiteral("TSampleConfig"); }
    void declareProperties(PropertyTable& t) override {
        // The base class declares first, so anything it adds comes before the properties below.
        DataComponent::declareProperties(t);
        t.add(QStringLiteral("Enabled"), enabled);
        t.add(QStringLiteral("Port"), port);
        t.add(QStringLiteral("Big"), big);
        t.add(QStringLiteral("OpenTime"), openTime);
        t.add(QStringLiteral("RemoteIP"), remoteIP);
        t.add(QStringLiteral("Lines"), lines);
        t.add(QStringLiteral("Logo"), logo);
        t.addEnum(QStringLiteral("Mode"), mode, kModeNames);
        t.addSet(QStringLiteral("WeekDays"), weekDays, SetMembers::range(0, 7));
        t.addSet(QStringLiteral("Colours"), colours, SetMembers{kColourNames});
        t.add(QStringLiteral("Items"), items);
        // The two functions capture this, so the table must not use them after the object is gone.
        // The reader turns an empty blob into nullopt, which makes "no data" and "empty data" the
        // same case here.
        t.addData(
            QStringLiteral("Blob"),
            [this]() -> std::optional<QByteArray> {
                if (blob.isEmpty())
                    return std::nullopt;
                return blob;
            },
            [this](QByteArray bytes) { blob = std::move(bytes); });
    }
    void loaded() override { ++loadedCalls; }
};

// A few properties, some shared by name with SampleConfig, XOR-wrapped file.
class WrappedConfig : public DataComponent {
public:
    // The wrapping is fixed here, whereas SampleConfig lets its creator choose one.
    WrappedConfig() : DataComponent(FileWrapping::Xor) {}

    bool enabled = false;
    // The default differs from the 7600 in SampleConfig, so a port that was really loaded can be
    // told from one left alone.
    int port = 1;
    QString note = QStringLiteral("default");

    QString streamClassName() const override { return QStringLiteral("TWrappedConfig"); }
    void declareProperties(PropertyTable& t) override {
        DataComponent::declareProperties(t);
        t.add(QStringLiteral("Enabled"), enabled);
        t.add(QStringLiteral("Port"), port);
        t.add(QStringLiteral("Note"), note);
    }
};

// Builds hand-made component streams byte by byte.
class StreamBytes {
public:
    StreamBytes& raw(QByteArrayView b) {
        bytes_.append(b);
        return *this;
    }
    // Keeps the low eight bits, so 0xAA and 0xFF can be passed as plain ints. It returns the
    // builder, as the other appending methods do, so that calls chain.
    StreamBytes& byte(int b) {
        bytes_.append(static_cast<char>(b));
        return *this;
    }
    StreamBytes& bytes(std::initializer_list<int> list) {
        for (int b : list)
            byte(b);
        return *this;
    }
    // The length takes one byte, so s may hold at most 255 bytes; 300 would be written as 44 with
    // all 300 bytes after it. "TSampleConfig" becomes 13 and then its 13 characters.
    StreamBytes& shortString(QByteArrayView s) {
        byte(static_cast<int>(s.size()));
        return raw(s);
    }
    // Lowest byte first: 7600 is 0x1DB0 and gives B0 1D 00 00. A negative value keeps its two's
    // complement form, so -1 gives four FF bytes.
    StreamBytes& int32(qint32 v) {
        for (int i = 0; i < 4; ++i)
            byte((v >> (8 * i)) & 0xFF);
        return *this;
    }
    // Signature, "TPF0", class name and empty object name.
    StreamBytes& header(QByteArrayView className = "TSampleConfig") {
        bytes({0xAA, 0x55, 0xFF, 0x00});
        raw("TPF0");
        shortString(className);
        // A short string of length zero, which is the empty object name.
        return byte(0);
    }
    // End of the property list and of the child list.
    StreamBytes& end() { return bytes({0, 0}); }
    // The reference stays valid as long as the builder does, and later appends show through it.
    const QByteArray& data() const { return bytes_; }

private:
    QByteArray bytes_;
};

}  // namespace vx::test
