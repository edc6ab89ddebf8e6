/*
 * Holds the process-wide list of panel protocol classes and answers questions about it. First
 * access through list() fills it with the built-ins and then the catalogue; later registrations
 * are appended. Each entry pairs a factory with one prototype object, and id, name and remark are
 * read from that prototype. The CSV table instead builds a fresh object per class and asks it for
 * a sample power-on command. RegistryView offers the same list to the foundation through its own
 * interface.
 */
#include "drivers/panels/large_scr_registry.h"

#include "drivers/panels/catalogue_scr.h"
#include "drivers/panels/maker_protocols.h"
#include "foundation/app/file_io.h"
#include "foundation/services/protocol_class_registry.h"
#include "foundation/text/gbk_codec.h"

#include <iterator>
#include <vector>

namespace vx {
namespace {

// The vector is built on the first call, so it exists whatever order static initialisers run in.
// Code that runs while the list is being filled must use this and not list().
std::vector<LargeScrClass>& rawList() {
    static std::vector<LargeScrClass> list;
    return list;
}

// The first registration of a class name wins and a repeat is dropped without a sign. It works on
// rawList() because it runs inside the initialiser of list(), which must not be entered again from
// there.
void addClass(const QString& className, std::function<std::unique_ptr<BaseLargeScr>()> create) {
    auto& list = rawList();
    for (const LargeScrClass& c : list)
        if (c.className == className)
            return;
    LargeScrClass cls;
    cls.className = className;
    // The factory is called here, before it is moved into the entry on the next line; after the
    // move it could not be used.
    cls.prototype = std::shared_ptr<BaseLargeScr>(create());
    cls.create = std::move(create);
    list.push_back(std::move(cls));
}

template <class T>
void addBuiltIn() {
    addClass(T().className(), [] { return std::make_unique<T>(); });
}

// The catalogue in the order every list the operator sees follows, by id; the class name is
// "T" + id + "_LargeScr" except where the pair names it.
const char* const kCatalogueOrder[] = {
    "Samsung",   "NEC",          "LG",          "WP",          "WP2",          "WP3",
    "WPDLP",     "ChangRui",     "DeltaCimic",  "DeltaCimic2", "DeltaCimicM1", "DeltaCimicM2",
    "LUMENS003", "LUMENS102",    "LUMENS102M1", "LUMENS",      "LUMENS403",    "LUMENSM1",
    "Christie",  "Christie750",  "BARCO",       "MV",          "SVA",          "SVA135C",
    "SVA2",      "KTC",          "CECVDLP",     "FXD",         "FXD2",         "FXD3",
    "BBC",       "DET4210",      "DET4230",     "DET4250",     "DETLCD",       "TWINFLAG",
    "Geniusun",  "GeniusunA",    "Geniusun2",   "Geniusun3",   "Rayborn",      "Rayborn2",
    "Hisense",   "Orion",        "DMVisionV",   "DMVisionR",   "DMVisionL",    "DT",
    "ViewSonic", "VTRON03",      "VTRON06",     "VTRON08",     "VTRONDLP",     "XK",
    "COET",      "GoodView",     "Santachi",    "Mitsubishi",  "Mitsubishi70", "Mitsubishi2",
    "SZSX",      "VisView",      "CRLVD",       "GFGD",        "GFGD2",        "GFGD3",
    "ODIN",      "Konze",        "EyeVis",      "TCL",         "MT7200",       "TCNPS",
    "Skyworth",  "JVC",          "Philips",     "WPKG",        "WP_BOMA",      "COETENG",
    "Philips2",  "TCLPCMonitor", "VTRONCOM",    "Shengxian",   "WPSPDLP",      "Hisense2",
    "TWINFLAG2", "QXHA",         "Flowvia"};

void addCatalogue() {
    // The parts are pooled first because their own order does not matter; kCatalogueOrder alone
    // decides the registration order.
    CatalogueList pool;
    for (CatalogueList (*part)() :
         {displayPanelProtocols, projectionProtocols, cubeProtocols, detProtocols,
          rectFrameProtocols, cellFrameProtocols, e5FrameProtocols, mixedFrameProtocols,
          textProtocols, actionProtocols}) {
        CatalogueList more = part();
        std::move(more.begin(), more.end(), std::back_inserter(pool));
    }
    // "LG" looks for "TLG_LargeScr". An id without a class in the pool adds nothing, and a pooled
    // class whose name no id yields is never registered, so a new protocol needs an entry in both
    // places.
    for (const char* id : kCatalogueOrder) {
        const QString className = u'T' + QString::fromLatin1(id) + QStringLiteral("_LargeScr");
        for (CatalogueClass& c : pool)
            if (c.className == className)
                addClass(c.className, std::move(c.create));
    }
}

std::vector<LargeScrClass>& list() {
    // A static local is initialised once, even when several threads arrive together, so the
    // built-ins are registered a single time. Their order here is the order operators see, ahead
    // of the catalogue.
    static const bool filled = [] {
        addBuiltIn<CustomLargeScr>();
        addBuiltIn<VirtualLargeScr>();
        addBuiltIn<KorvaneLargeScr>();
        addBuiltIn<OrvaskLcdLargeScr>();
        addBuiltIn<OrvaskLcd2LargeScr>();
        addBuiltIn<OrvaskNsLargeScr>();
        addBuiltIn<OrvaskDlpLargeScr>();
        addBuiltIn<OrvaskDlp2LargeScr>();
        addCatalogue();
        return true;
    }();
    (void)filled;
    return rawList();
}

// Turns capability bits into a comma-separated text: 5 (cell and whole wall) gives "单屏,所有屏", 0
// gives an empty text. The brief form keeps empty as empty, so "not offered" stays visible.
QString capsText(LargeScrCaps caps, bool brief) {
    static const char* const names[] = {"单屏", "区域屏", "所有屏"};
    QStringList parts;
    for (int bit = 0; bit < 3; ++bit)
        if (caps & (1 << bit))
            parts << QString::fromUtf8(names[bit]);
    QString text = parts.join(u',');
    if (brief && !text.isEmpty())
        return QStringLiteral("支持");
    return text;
}

// Quotes a cell holding a space, a control character, a comma or a quote, and doubles inner
// quotes: a"b becomes "a""b". Other cells, empty ones included, pass unchanged.
QString csvCell(const QString& cell) {
    bool quote = false;
    for (QChar c : cell)
        if (c.unicode() <= 32 || c == u',' || c == u'"')
            quote = true;
    if (!quote)
        return cell;
    QString out = cell;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

}  // namespace

void registerLargeScrClass(const QString& className,
                           std::function<std::unique_ptr<BaseLargeScr>()> create) {
    // Fills the built-ins first, so they keep the front positions and their class names cannot be
    // taken by a class registered early.
    list();
    addClass(className, std::move(create));
}

int largeScrRegistrySize() {
    return static_cast<int>(list().size());
}

// An index out of range gives nullptr. The pointer goes into the vector, so a later registration
// may invalidate it; do not keep it across one.
const LargeScrClass* getLargeScrClass(int index) {
    if (index < 0 || index >= largeScrRegistrySize())
        return nullptr;
    return &list()[static_cast<size_t>(index)];
}

const LargeScrClass* findLargeScrClass(const QString& id) {
    if (id.isEmpty())
        return nullptr;
    // Compares the id reported by the prototype, not className, and returns the earliest match in
    // registration order.
    for (const LargeScrClass& c : list())
        if (largeScrClassId(c).compare(id, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QString largeScrClassId(const LargeScrClass& cls) {
    return cls.info().getInfo().id;
}
QString largeScrClassName(const LargeScrClass& cls) {
    return cls.info().getInfo().name;
}
QString largeScrClassRemark(const LargeScrClass& cls) {
    return cls.info().getInfo().remark;
}

// The header and each row must add their cells in the same order and under the same brief test, or
// the columns shift: 11 in the full form, 10 in the brief one.
QStringList largeScrProtocolTable(bool brief) {
    QStringList header = {QStringLiteral("协议名称"), QStringLiteral("内部标识"),
                          QStringLiteral("备注"),     QStringLiteral("开关机"),
                          QStringLiteral("切换灯泡"), QStringLiteral("自动调整"),
                          QStringLiteral("自动颜色"), QStringLiteral("内置拼接")};
    if (!brief)
        header << QStringLiteral("有效通道");
    header << QStringLiteral("开机 ASCII 指令") << QStringLiteral("开机 HEX 指令");

    QStringList lines;
    auto addLine = [&lines](const QStringList& cells) {
        QStringList quoted;
        for (const QString& c : cells)
            quoted << csvCell(c);
        lines << quoted.join(u',');
    };
    addLine(header);

    for (const LargeScrClass& cls : list()) {
        // A fresh object with every field zero; constructing one starts nothing.
        std::unique_ptr<BaseLargeScr> scr = cls.create();
        const LargeScrInfo info = scr->getInfo();
        QStringList cells = {info.name, info.id, info.remark};
        cells << capsText(scr->getOpenCloseCaps(), brief) << capsText(scr->getLampCaps(), brief)
              << capsText(scr->getAutoAdjustCaps(), brief)
              << capsText(scr->getAutoColorCaps(), brief);
        QString merge;
        if (scr->getMergeMode() == MergeMode::PerCell)
            merge = QStringLiteral("单屏");
        else if (scr->getMergeMode() == MergeMode::Region)
            merge = QStringLiteral("区域屏");
        if (brief && !merge.isEmpty())
            merge = QStringLiteral("支持");
        cells << merge;
        if (!brief) {
            QStringList names;
            for (LargeChannel c : scr->getChannels())
                names << scr->getChannelName(static_cast<std::uint8_t>(c));
            cells << names.join(u',');
        }
        QByteArray open;
        const bool all = (scr->getOpenCloseCaps() & kCapAll) != 0;
        // Joins all parts of the power-on command for cell (1, 1), or for the whole wall where
        // that is offered. getOpenCmd() may raise count, so it is read again after each part.
        int count = 1;
        for (int index = 0; index < count; ++index)
            open += scr->getOpenCmd(Rect(1, 1, 1, 1), all, index, count);
        bool printable = true;
        for (char ch : open) {
            const auto b = static_cast<unsigned char>(ch);
            if (b < 32 || b > 126)
                printable = false;
        }
        // The ASCII column stays empty when one byte lies outside 32..126; the HEX column still
        // shows the command, for example "02 41 44".
        cells << (printable ? QString::fromLatin1(open) : QString());
        cells << QString::fromLatin1(open.toHex(' ').toUpper());
        addLine(cells);
    }
    return lines;
}

bool exportLargeScrProtocols(const QString& fileName, bool brief) {
    QString text;
    for (const QString& line : largeScrProtocolTable(brief))
        text += line + QStringLiteral("\r\n");
    // The text is complete before the single write, and the last line ends in CR LF too.
    return writeFileAtomic(fileName, gbk::encode(text));
}

namespace {

// Holds no copy of the list: each call reads the live registry, so protocols registered after
// installation show up as well.
class RegistryView final : public ProtocolClassRegistry {
public:
    int count() const override { return largeScrRegistrySize(); }
    std::optional<ProtocolClassInfo> classAt(int index) const override {
        const LargeScrClass* cls = getLargeScrClass(index);
        if (!cls)
            return std::nullopt;
        return ProtocolClassInfo{largeScrClassId(*cls), largeScrClassName(*cls)};
    }
};

}  // namespace

void installLargeScrRegistry() {
    setLargeScrClassRegistry(std::make_shared<RegistryView>());
}

}  // namespace vx
