/*
 * Turns the controller's version replies into a tree of named rows for display.
 * buildDeviceInfoTree runs a TreeBuilder, which asks a DeviceInfoSource for the reply lines of
 * each board or card, has them parsed into HVNode records and turns these into rows with names
 * from DeviceInfoNames. The main board read comes first, because the root row exists only once it
 * has succeeded; the second board, the input cards and the output cards follow. A failed read ends
 * the run, and the rows built so far are still returned.
 */
#include "settings/device_info.h"

#include "foundation/app/file_io.h"
#include "foundation/device/controller_queries.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/text/hex_digits.h"
#include "settings/settings_texts.h"

#include <QFileInfo>

namespace vx {

namespace {

QString versionText(const QByteArray& record, int first) {
    QStringList parts;
    bool allZero = true;
    for (int i = first; i < first + 4; ++i) {
        // The cast keeps bytes above 127 positive where char is signed; 0xC8 must read 200, not
        // -56.
        const int v = quint8(record[i]);
        allZero = allZero && v == 0;
        parts << QString::number(v);
    }
    return allZero ? QStringLiteral("N/A") : parts.join(u'.');
}

// An empty text passes; parseVersionLine rules that out with its length check.
bool isHexText(const QString& text) {
    for (QChar c : text) {
        if (hexDigitValue(c) < 0)
            return false;
    }
    return true;
}

}  // namespace

std::optional<HVNode> parseVersionLine(const QString& line) {
    const QStringList items = line.split(u',');
    // Item 4 is the fifth item, so the line must have at least five before it is indexed.
    if (items.size() <= 4)
        return std::nullopt;
    const QString hex = items[4].trimmed();
    // Both checks come before the decoding because the fixed offsets below rely on them. 18 bytes
    // need 36 hex digits; a longer record is accepted and what follows byte 17 is ignored.
    if (hex.size() < 2 * kVersionRecordBytes || !isHexText(hex))
        return std::nullopt;
    const QByteArray record = hexPairsToBytes(hex.toLatin1());
    HVNode n;
    n.productId = quint8(record[1]);
    n.typeMajor = quint8(record[2]);
    n.typeMinor = quint8(record[3]);
    n.hardwareVersion = QString::number(quint8(record[4]));
    // The three versions lie back to back: bytes 5 to 8, 9 to 12 and 13 to 16, which leaves byte
    // 17 for the last field.
    n.mainVersion = versionText(record, 5);
    n.subVersion = versionText(record, 9);
    n.subVersion2 = versionText(record, 13);
    n.extra = quint8(record[17]);
    return n;
}

HVReadResult parseVersionLines(const QStringList& lines) {
    HVReadResult r;
    // The marker counts only when it is the sole line. It has just four items, so parseVersionLine
    // would drop it and the result would look like a reply without cards.
    if (lines.size() == 1 && lines.first().trimmed() == u"RHVR,0,0,0") {
        r.notSupported = true;
        return r;
    }
    for (const QString& line : lines) {
        // A line that holds no valid record is dropped without an error, so the node list can be
        // empty although notSupported is false.
        if (std::optional<HVNode> n = parseVersionLine(line))
            r.nodes.push_back(*n);
    }
    return r;
}

// --- Names ---------------------------------------------------------------------------------

DeviceInfoNames::DeviceInfoNames() = default;
// The destructor and the moves are defined here because the header only forward-declares
// EncryptIniFile, and unique_ptr needs the complete type to delete it.
DeviceInfoNames::~DeviceInfoNames() = default;
DeviceInfoNames::DeviceInfoNames(DeviceInfoNames&&) noexcept = default;
DeviceInfoNames& DeviceInfoNames::operator=(DeviceInfoNames&&) noexcept = default;

// Each failure returns an object whose file_ is null, which lookup() answers with empty texts, so
// callers need no error handling of their own.
DeviceInfoNames DeviceInfoNames::load(const QString& path) {
    DeviceInfoNames names;
    if (path.isEmpty())
        return names;
    const std::optional<QByteArray> bytes = readWholeFile(path, 4 * 1024 * 1024);
    if (!bytes)
        return names;
    auto file = std::make_unique<EncryptIniFile>(QString(), false);
    // The file is stored only after it has loaded, so a non-null file_ means there are contents to
    // look up.
    if (file->loadFromStream(*bytes))
        names.file_ = std::move(file);
    return names;
}

QString DeviceInfoNames::currentLanguageFile() {
    const LangMgr& langs = getLangManager();
    const int index = langs.currentIndex();
    // Covers both a negative index and one past the end of the language list before it is used as
    // a subscript.
    if (index < 0 || index >= int(langs.languages().size()))
        return {};
    const QString folder = QFileInfo(langs.languages()[size_t(index)].fileName).path();
    return folder + QStringLiteral("/DeviceInfo.txt");
}

// Trimming makes a value of blanks count as missing, so the callers' isEmpty() test then picks the
// default.
QString DeviceInfoNames::lookup(const QString& section, const QString& key) const {
    return file_ ? file_->readString(section, key).trimmed() : QString();
}

QString DeviceInfoNames::device() const {
    const QString name = lookup(QStringLiteral("SDevice"), QStringLiteral("1"));
    return name.isEmpty() ? settings_text::unknownType() : name;
}

// The default keeps the number visible: an unlisted product 7 shows as the unknown-type text
// followed by "(7)".
QString DeviceInfoNames::product(int id) const {
    const QString name = lookup(QStringLiteral("SProduct"), QString::number(id));
    return name.isEmpty() ? QStringLiteral("%1(%2)").arg(settings_text::unknownType()).arg(id)
                          : name;
}

QString DeviceInfoNames::category(int kind) const {
    const QString name = lookup(QStringLiteral("SCat"), QString::number(kind));
    return name.isEmpty() ? QStringLiteral("%1(%2)").arg(settings_text::unknownType()).arg(kind)
                          : name;
}

// Both parts of the key are plain decimal without padding, so major 3 and minor 1 look up "3.1" in
// SType.
QString DeviceInfoNames::cardType(int major, int minor) const {
    const QString name =
        lookup(QStringLiteral("SType"), QStringLiteral("%1.%2").arg(major).arg(minor));
    return name.isEmpty()
               ? QStringLiteral("%1(%2.%3)").arg(settings_text::unknownType()).arg(major).arg(minor)
               : name;
}

QString DeviceInfoNames::word(const QString& key) const {
    const QString name = lookup(QStringLiteral("Lang"), key);
    return name.isEmpty() ? settings_text::unknownType() : name;
}

// --- The tree ------------------------------------------------------------------------------

DeviceInfoRow* DeviceInfoRow::findChild(const QString& text) {
    // Searches direct children only. The returned pointer is valid until `children` grows, since a
    // vector may then move its rows.
    for (DeviceInfoRow& c : children) {
        if (!c.columns.isEmpty() && c.columns.first() == text)
            return &c;
    }
    return nullptr;
}

namespace {

// The four version columns are left empty, so a caption row has the same five columns as a card
// row.
DeviceInfoRow textRow(const QString& text) {
    return DeviceInfoRow{{text, {}, {}, {}, {}}, {}};
}

DeviceInfoRow nodeRow(const HVNode& n, const DeviceInfoNames& names) {
    return DeviceInfoRow{{names.cardType(n.typeMajor, n.typeMinor), n.hardwareVersion,
                          n.mainVersion, n.subVersion, n.subVersion2},
                         {}};
}

// Holds references to the source, names and events, which must outlive run(). The tree collects in
// tree_ and is not reset, so one object serves one run.
class TreeBuilder {
public:
    TreeBuilder(DeviceInfoSource& source, const DeviceInfoNames& names,
                const DeviceInfoEvents& events)
        : source_(source), names_(names), events_(events) {}

    std::vector<DeviceInfoRow> run() {
        progress(0);
        std::optional<HVReadResult> main = read(1, 0);
        // No root has been added yet, so this failure returns an empty tree.
        if (!main)
            return tree_;
        const QString id = source_.readDeviceId();
        auto rootText = [&id](const QString& name) {
            return QStringLiteral("%1 (ID: %2)").arg(name, id);
        };
        tree_.push_back(textRow(rootText(names_.device())));
        // The pointer stays valid because tree_ gets no second element; only the root's children
        // grow.
        DeviceInfoRow* root = &tree_.back();
        DeviceInfoRow category = textRow(names_.category(1));
        addNodes(category, *main);
        // Replaces the device name in the root with the product name. With several nodes the last
        // one decides; with none the device name stays.
        for (const HVNode& n : main->nodes)
            root->columns[0] = rootText(names_.product(n.productId));
        root->children.push_back(std::move(category));
        progress(5);

        std::optional<HVReadResult> second = read(2, 0);
        // From here on a failure returns the root with the groups finished before it.
        if (!second)
            return tree_;
        category = textRow(names_.category(2));
        addNodes(category, *second);
        tree_.back().children.push_back(std::move(category));
        progress(10);

        QList<int> cards;
        bool valid = false;
        int count = source_.readInputCards(cards, valid);
        if (!readCards(names_.word(QStringLiteral("input")), 3, cards, valid, count, 10))
            return tree_;
        progress(55);
        // The list and the flag are reused, so both are reset to keep the input cards' values out
        // of the output pass.
        cards.clear();
        valid = false;
        count = source_.readOutputCards(cards, valid);
        if (!readCards(names_.word(QStringLiteral("output")), 4, cards, valid, count, 55))
            return tree_;
        progress(100);
        return tree_;
    }

private:
    void progress(int percent) {
        if (events_.progress)
            events_.progress(percent);
    }

    void error(const QString& text) {
        if (events_.error)
            events_.error(text);
    }

    std::optional<HVReadResult> read(int kind, int index) {
        QStringList lines;
        const int result = source_.readHardwareVersions(kind, index, lines);
        // -2 must be tested first, as it would also match the general failure test below. It ends
        // the refresh, unlike the "RHVR,0,0,0" reply, which counts as a successful read and
        // becomes a row.
        if (result == -2) {
            error(settings_text::notSupported());
            return std::nullopt;
        }
        if (result <= 0) {
            error(settings_text::readFailed());
            return std::nullopt;
        }
        return parseVersionLines(lines);
    }

    // An unsupported board gets one explaining row in place of nodes, and the refresh goes on.
    void addNodes(DeviceInfoRow& parent, const HVReadResult& r) {
        if (r.notSupported) {
            parent.children.push_back(textRow(settings_text::notSupported()));
            return;
        }
        for (const HVNode& n : r.nodes)
            parent.children.push_back(nodeRow(n, names_));
    }

    // The card group under the root; false when a read failed (the refresh stops).
    bool readCards(const QString& caption, int kind, const QList<int>& cards, bool valid, int count,
                   int progressBase) {
        DeviceInfoRow& root = tree_.back();
        // The caption row is added before any card is read, so the group shows even when it stays
        // empty or a read fails.
        root.children.push_back(textRow(caption));
        const size_t groupIndex = root.children.size() - 1;
        auto group = [&root, groupIndex]() -> DeviceInfoRow& { return root.children[groupIndex]; };
        if (!valid) {
            group().children.push_back(textRow(settings_text::notSupported()));
            return true;
        }
        // The smaller number keeps cards[k - 1] in range when the count and the list differ. A
        // count of 0 or less skips the loop, so the division by `entries` below never sees zero.
        const int entries = std::min<int>(count, int(cards.size()));
        for (int k = 1; k <= entries; ++k) {
            // A zero card byte is passed over without a read, but its position still counts for
            // the index and slot of later cards.
            if (cards[k - 1] == 0)
                continue;
            // Entries 1, 2, 3 and 4 are read with the odd indexes 1, 3, 5 and 7.
            const int index = 2 * k - 1;
            std::optional<HVReadResult> r = read(kind, index);
            if (!r)
                return false;
            if (r->notSupported) {
                group().children.push_back(textRow(settings_text::notSupported()));
            } else {
                // Two neighbouring entries share a slot: indexes 1 and 3 give slot 1, indexes 5
                // and 7 give slot 2.
                const QString slot = names_.word(QStringLiteral("Slot")) + u' ' +
                                     QString::number((index - 1) / 4 + 1);
                // The slot row is reused when the other entry of the pair has already made it. The
                // pointer is looked up anew for each card because adding a slot row can move the
                // earlier ones.
                DeviceInfoRow* slotRow = group().findChild(slot);
                if (!slotRow) {
                    group().children.push_back(textRow(slot));
                    slotRow = &group().children.back();
                }
                for (const HVNode& n : r->nodes)
                    slotRow->children.push_back(nodeRow(n, names_));
            }
            progress((k + 1) * 45 / entries + progressBase);
        }
        return true;
    }

    DeviceInfoSource& source_;
    const DeviceInfoNames& names_;
    const DeviceInfoEvents& events_;
    std::vector<DeviceInfoRow> tree_;
};

// Adapts the controller queries to the DeviceInfoSource interface, so TreeBuilder works the same
// over another source.
class ControllerDeviceInfoSource : public DeviceInfoSource {
public:
    explicit ControllerDeviceInfoSource(ControllerChannel& channel) : queries_(channel) {}

    int readHardwareVersions(int kind, int index, QStringList& lines) override {
        lines.clear();
        return queries_.readHardwareVersions(kind, index, lines);
    }

    QString readDeviceId() override {
        QString id;
        queries_.readDeviceId(id);
        return id;
    }

    int readInputCards(QList<int>& cards, bool& valid) override {
        CardList list;
        int kind = 0;
        const int count = queries_.readCardListV5(list, kind);
        return take(list, count, cards, valid);
    }

    int readOutputCards(QList<int>& cards, bool& valid) override {
        CardList list;
        int kind = 0;
        const int count = queries_.readDecoderCards(list, kind);
        return take(list, count, cards, valid);
    }

private:
    // The status is derived from the count: a count of 0 or less makes the list invalid, and
    // readCards then shows "not supported" without looking at the cards.
    static int take(const CardList& list, int count, QList<int>& cards, bool& valid) {
        valid = count > 0;
        cards.clear();
        for (quint8 code : list.types)
            cards.append(code);
        return count;
    }

    ControllerQueries queries_;
};

}  // namespace

std::vector<DeviceInfoRow> buildDeviceInfoTree(DeviceInfoSource& source,
                                               const DeviceInfoNames& names,
                                               const DeviceInfoEvents& events) {
    // The temporary builder lives until run() has returned, so the references it holds need not
    // outlast this call.
    return TreeBuilder(source, names, events).run();
}

std::unique_ptr<DeviceInfoSource> controllerDeviceInfoSource(ControllerChannel& channel) {
    return std::make_unique<ControllerDeviceInfoSource>(channel);
}

}  // namespace vx
