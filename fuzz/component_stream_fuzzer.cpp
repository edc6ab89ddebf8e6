// Feeds arbitrary bytes to the component stream readers: a class with every property kind,
// the edition configuration (wrapped and plain, with its data records) and the matrix script
// store. Whatever loads must save and load again, and settle on the same bytes.

#include "foundation/config/component_stream.h"
#include "foundation/config/data_collection.h"
#include "foundation/config/data_component.h"
#include "foundation/config/matrix_script.h"
#include "foundation/config/oem_config.h"
#include "foundation/config/property_table.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace vx;

constexpr const char* kModeNames[] = {"cmCtrl", "cmUDP", "cmCOM", "cmTCP"};
constexpr const char* kColourNames[] = {"clRed", "clGreen", "clBlue"};

class FuzzItem : public DataCollectionItem {
public:
    QString text;
    int number = 0;
    QStringList lines;
    Picture picture;

    QString streamClassName() const override { return QStringLiteral("TFuzzItem"); }
    void declareProperties(PropertyTable& t) override {
        t.add(QStringLiteral("Text"), text);
        t.add(QStringLiteral("Number"), number);
        t.add(QStringLiteral("Lines"), lines);
        t.add(QStringLiteral("Picture"), picture);
    }
};

// Defaults are the values that are not written, so a saved object loads back unchanged.
class FuzzConfig : public DataComponent {
public:
    bool flag = false;
    int number = 0;
    qint64 big = 0;
    double real = 0;
    QString text;
    QStringList lines;
    Picture picture;
    int mode = 0;
    quint64 days = 0;
    quint64 colours = 0;
    DataCollection<FuzzItem> items;
    QByteArray blob;

    QString streamClassName() const override { return QStringLiteral("TFuzzConfig"); }
    void declareProperties(PropertyTable& t) override {
        DataComponent::declareProperties(t);
        t.add(QStringLiteral("Flag"), flag);
        t.add(QStringLiteral("Number"), number);
        t.add(QStringLiteral("Big"), big);
        t.add(QStringLiteral("Real"), real);
        t.add(QStringLiteral("Text"), text);
        t.add(QStringLiteral("Lines"), lines);
        t.add(QStringLiteral("Picture"), picture);
        t.addEnum(
            QStringLiteral("Mode"), kModeNames, [this] { return mode; },
            [this](const int& v) { mode = v; });
        t.addSet(QStringLiteral("Days"), days, SetMembers::range(0, 7));
        t.addSet(QStringLiteral("Colours"), colours, SetMembers{kColourNames});
        t.add(QStringLiteral("Items"), items);
        t.addData(
            QStringLiteral("Blob"),
            [this]() -> std::optional<QByteArray> {
                if (blob.isEmpty())
                    return std::nullopt;
                return blob;
            },
            [this](QByteArray b) { blob = std::move(b); });
    }
};

// An empty text, list or zero date is not written and loads as the constructor's default, so
// the first save may differ from what was read; from there on writing must reach a fixed point.
template <class T, class Load, class Save>
void checkRoundTrip(const QByteArray& input, Load load, Save save) {
    T first;
    if (!load(first, input))
        return;
    const QByteArray saved = save(first);
    T second;
    if (!load(second, saved))
        std::abort();  // what was written does not load
    const QByteArray resaved = save(second);
    T third;
    if (!load(third, resaved))
        std::abort();
    if (save(third) != resaved)
        std::abort();  // writing is not stable
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    checkRoundTrip<FuzzConfig>(
        input, [](FuzzConfig& c, const QByteArray& b) { return c.loadFromStream(b); },
        [](const FuzzConfig& c) { return c.saveToStream(); });

    // The store's plain component stream, without its code map.
    checkRoundTrip<MatrixScriptMgr>(
        input, [](MatrixScriptMgr& m, const QByteArray& b) { return readComponentStream(b, m); },
        [](const MatrixScriptMgr& m) { return writeComponentStream(m); });

    static OEMConfig* edition = new OEMConfig();  // built once: it looks for pictures on disk
    edition->loadFromStream(input);
    edition->saveToStream();
    return 0;
}
