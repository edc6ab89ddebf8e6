/*
 * Builds and checks the state the emulator starts from. Loading and overriding both write into the
 * caller's ControllerState as they go and stop at the first bad value, so a false return can leave
 * earlier changes in place. Wall count and grid sizes decide how many outputs exist, which is why
 * both paths clear the output map before completeState, which fills only an empty map. Within a
 * state file the order matters too: walls and scene limits come before scenes, and cards before
 * their signals.
 */
#include "controller_emulator/state_preset.h"

#include "controller_emulator/card_types.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/ini/ini_file.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <array>

namespace vx::emu {

namespace {

// Returns false in every case, so a caller can store the message and leave in one statement. A
// null error pointer just drops the message.
bool fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

// Takes exactly four decimal parts, each 0 to 255. A part of 256, an empty part or a fifth part
// gives nullopt, so the caller never sees a half-filled array.
std::optional<std::array<int, 4>> parseAddress(const QString& text) {
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    std::array<int, 4> out{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        out[size_t(i)] = parts[i].toInt(&ok);
        if (!ok || out[size_t(i)] < 0 || out[size_t(i)] > 255)
            return std::nullopt;
    }
    return out;
}

// Takes six parts joined by "-", each read in base 16. The length test refuses "F" and "00F",
// which would parse as numbers, and also keeps a pair within one byte, so no range check follows.
std::optional<std::array<int, 6>> parseMac(const QString& text) {
    const QStringList parts = text.trimmed().split(u'-');
    if (parts.size() != 6)
        return std::nullopt;
    std::array<int, 6> out{};
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        out[size_t(i)] = parts[i].toInt(&ok, 16);
        if (!ok || parts[i].size() != 2)
            return std::nullopt;
    }
    return out;
}

// Changes nothing when the count is out of range. On success it also resets groups to the default
// for that count: 1 wall turns them off, 2 or more turn them on, whatever was set before.
bool setWallCount(ControllerState& state, int walls, QString* error) {
    if (walls < 1 || walls > kMaxWalls)
        return fail(error, QStringLiteral("walls must be 1 to 4, not %1").arg(walls));
    state.wallCount = walls;
    state.groups = walls > 1;
    return true;
}

}  // namespace

ControllerState defaultState() {
    ControllerState state;
    // The list position gives the slot, so these four types fill slots 1 to 4.
    setCards(state, {1, 2, 4, 5});  // VGA, DVI, HDMI, SDI
    completeState(state);
    return state;
}

// Requiring a leading digit refuses "+12", which toInt would accept. "12--34-56" also splits into
// four parts, but the empty one fails to parse, as does a part too large for an int.
bool isValidControllerId(const QString& id) {
    const QStringList parts = id.split(u'-');
    if (parts.size() != 4)
        return false;
    for (const QString& p : parts) {
        bool ok = false;
        p.toInt(&ok);
        if (!ok || p.isEmpty() || !p[0].isDigit())
            return false;
    }
    return true;
}

// Returns one type per list item, in slot order. An unknown item ends the parse with nullopt, so
// no partial list reaches setCards.
std::optional<QList<int>> parseCardList(const QString& text, QString* error) {
    QList<int> out;
    for (const QString& item : splitCommaText(text)) {
        if (item.trimmed().isEmpty()) {
            // The 0 keeps later items at their own slots: "VGA,DVI,,HDMI" gives 1, 2, 0, 4, with
            // HDMI in slot 4.
            out << 0;
            continue;
        }
        const auto type = parseCardType(item);
        if (!type) {
            fail(error, QStringLiteral("unknown card type \"%1\"").arg(item));
            return std::nullopt;
        }
        out << *type;
    }
    return out;
}

// Replaces the whole card list, so signal states set on the old cards are lost; apply signals
// after this call. signalVersion goes up even when the new list equals the old one.
void setCards(ControllerState& state, const QList<int>& types) {
    state.cards.clear();
    for (int i = 0; i < types.size(); ++i)
        state.cards.push_back(Card::ofType(types[i], i + 1));
    ++state.signalVersion;
}

// Does nothing when a map is already there, so callers that change the grid must clear it first.
// Only the first wallCount walls count: a 2 x 2 wall and a 3 x 1 wall give 4 + 3 = 7 outputs,
// mapped as 1 to 7.
void completeState(ControllerState& state) {
    if (state.outputMap.empty()) {
        int outputs = 0;
        for (int i = 0; i < state.wallCount; ++i) {
            const Combination& c = state.walls[size_t(i)].combination;
            outputs += c.scrLine * c.scrColumn;
        }
        for (int i = 1; i <= outputs; ++i)
            state.outputMap.push_back(i);
    }
}

// Sections "Wall<n>.Scene<m>": stored scenes of a wall, each window a line of seven numbers.
static bool loadScenes(const IniFile& ini, ControllerState& state, QString* error) {
    // The pattern is anchored at both ends, so plain [Wall1] sections and other names are skipped
    // rather than reported.
    static const QRegularExpression name(QStringLiteral("^Wall(\\d+)\\.Scene(\\d+)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QString& section : ini.sections()) {
        const QRegularExpressionMatch m = name.match(section);
        if (!m.hasMatch())
            continue;
        const int wall = m.captured(1).toInt();
        const int number = m.captured(2).toInt();
        // Needs wallCount and maxSceneNumber already loaded. Digits too long for an int convert to
        // 0 and are refused here as well.
        if (wall < 1 || wall > state.wallCount || number < 1 || number > state.maxSceneNumber)
            return fail(error, QStringLiteral("[%1] names no wall or scene number").arg(section));
        Scene scene;
        scene.name = ini.readString(section, QStringLiteral("Name"));
        // Reading stops at the first missing number: with Window1, Window2 and Window4 in the
        // section, Window4 is not read.
        for (int i = 1;; ++i) {
            const QString key = QStringLiteral("Window%1").arg(i);
            if (!ini.valueExists(section, key))
                break;
            const QStringList f = splitCommaText(ini.readString(section, key));
            std::array<int, 7> v{};
            // A wrong field count skips the loop, and the first field that is no number ends it,
            // so v is used only when all seven parsed.
            bool ok = f.size() == int(v.size());
            for (size_t j = 0; ok && j < v.size(); ++j)
                v[j] = f[qsizetype(j)].trimmed().toInt(&ok);
            // Id and channel start at 1, and right and bottom must lie beyond left and top, so a
            // window without area is refused. "1,2,0,0,0,960,540" passes; the subchannel, third,
            // is not range-checked.
            if (!ok || v[0] < 1 || v[1] < 1 || v[5] <= v[3] || v[6] <= v[4])
                return fail(error, QStringLiteral("[%1] %2 is no window line").arg(section, key));
            Window w;
            w.id = v[0];
            w.channel = v[1];
            w.subChannel = v[2];
            w.rect = Rect(v[3], v[4], v[5], v[6]);
            scene.windows.push_back(w);
        }
        // The key joins a zero-based wall with the scene number as written: [Wall2.Scene9] is
        // stored under {1, 9}. A scene already under that key is replaced.
        state.scenes[{wall - 1, number}] = std::move(scene);
    }
    return true;
}

// Reads the grid, timing and sub-screens from the wall's combination, so these must be final
// before the call. Earlier LED screens are dropped, not merged.
void makeLedWall(Wall& w) {
    const Combination& k = w.combination;
    IrregularCombination c;
    c.timing = k.timing;
    c.vsync = k.vsync;
    c.v1 = k.scrSubLine;
    c.v2 = k.scrSubColumn;
    w.ledScreens.clear();
    // Entries 1 and 6 of the timing are the width and height of one screen, the same two that
    // loadStateFile uses as defaults for Width and Height.
    const int width = k.timing[1];
    const int height = k.timing[6];
    // scrColumn counts the rows and scrLine the screens across. With 3 across, 2 down and 1920 x
    // 1080 screens, the last one (row 1, col 2) gets number 6 at x 3840, y 1080.
    for (int row = 0; row < k.scrColumn; ++row) {
        for (int col = 0; col < k.scrLine; ++col)
            w.ledScreens.push_back({int(w.ledScreens.size()) + 1, width, height, 0, 0,
                                    col * width, row * height});
    }
    // Holds the number of LED screens, the meaning writeIrregular also gives it when it drops
    // screens numbered above it.
    c.v3 = int(w.ledScreens.size());
    w.irregular = c;
}

// Every key is optional: a missing one keeps the value the state already has, so a short file
// changes only what it names.
bool loadStateFile(const QString& path, ControllerState& state, QString* error) {
    IniFile ini;
    if (!QFileInfo(path).isFile() || !ini.load(path))
        return fail(error, QStringLiteral("cannot read the state file %1").arg(path));

    const QString c = QStringLiteral("Controller");
    if (ini.valueExists(c, QStringLiteral("Id"))) {
        const QString id = ini.readString(c, QStringLiteral("Id"));
        if (!isValidControllerId(id))
            return fail(error, QStringLiteral("bad controller id \"%1\"").arg(id));
        state.id = id;
    }
    state.version = ini.readInteger(c, QStringLiteral("Version"), state.version);
    state.reportedKind = ini.readInteger(c, QStringLiteral("Kind"), state.reportedKind);
    if (!setWallCount(state, ini.readInteger(c, QStringLiteral("Walls"), state.wallCount), error))
        return false;
    // Must follow setWallCount, which has just set groups from the wall count; an explicit Groups
    // key wins this way.
    state.groups = ini.readBool(c, QStringLiteral("Groups"), state.groups);
    state.maxSceneNumber = ini.readInteger(c, QStringLiteral("MaxScene"), state.maxSceneNumber);
    state.loopOutBaud = ini.readInteger(c, QStringLiteral("LoopOutBaud"), state.loopOutBaud);

    // Covers all kMaxWalls walls, not just the first wallCount, so Rows=0 in [Wall4] fails the
    // load even with Walls=1.
    for (int i = 0; i < kMaxWalls; ++i) {
        const QString s = QStringLiteral("Wall%1").arg(i + 1);
        Wall& w = state.walls[size_t(i)];
        Combination& k = w.combination;
        // Rows goes into scrColumn and Cols into scrLine; the names look crossed, but makeLedWall
        // relies on this.
        k.scrColumn = ini.readInteger(s, QStringLiteral("Rows"), k.scrColumn);
        k.scrLine = ini.readInteger(s, QStringLiteral("Cols"), k.scrLine);
        k.scrSubLine = ini.readInteger(s, QStringLiteral("SubRows"), k.scrSubLine);
        k.scrSubColumn = ini.readInteger(s, QStringLiteral("SubCols"), k.scrSubColumn);
        // The whole timing follows the output size, so its totals and clock stay real.
        k.timing = outputTiming(ini.readInteger(s, QStringLiteral("Width"), k.timing[1]),
                                ini.readInteger(s, QStringLiteral("Height"), k.timing[6]));
        k.edgeX = ini.readInteger(s, QStringLiteral("EdgeX"), k.edgeX);
        k.edgeY = ini.readInteger(s, QStringLiteral("EdgeY"), k.edgeY);
        k.mode = ini.readInteger(s, QStringLiteral("Mode"), k.mode);
        w.valid = ini.readBool(s, QStringLiteral("Valid"), w.valid);
        if (k.scrLine < 1 || k.scrColumn < 1)
            return fail(error, QStringLiteral("[%1] needs at least one row and column").arg(s));
        // Comes last for the wall because makeLedWall copies the grid, timing and sub-screens just
        // read.
        if (ini.readBool(s, QStringLiteral("Led"), false))
            makeLedWall(w);
    }

    if (ini.valueExists(QStringLiteral("Cards"), QStringLiteral("Slots"))) {
        const auto types =
            parseCardList(ini.readString(QStringLiteral("Cards"), QStringLiteral("Slots")), error);
        if (!types)
            return false;
        setCards(state, *types);
    }
    // Runs after the cards are set, since slots are looked up in the new list and setCards would
    // discard these states.
    for (const QString& key : ini.keys(QStringLiteral("Signals"))) {
        bool ok = false;
        const int slot = key.toInt(&ok);
        if (!ok || !state.card(slot))
            return fail(error, QStringLiteral("[Signals] names no card slot: %1").arg(key));
        const QStringList ports = splitCommaText(ini.readString(QStringLiteral("Signals"), key));
        // Only "1" switches a port's signal on, and list position 0 is port 1: "1,,1" sets ports 1
        // and 3 on and port 2 off. Ports beyond the list are not touched.
        for (int p = 0; p < ports.size(); ++p)
            state.setSignal(slot, p + 1, ports[p].trimmed() == QLatin1String("1"));
    }

    const QString n = QStringLiteral("Network");
    // Pairs each key with the state field it fills, so the three addresses share one check. An
    // address read before a bad one stays changed.
    for (const auto& [key, target] :
         {std::pair{QStringLiteral("IP"), &state.network.ip},
          std::pair{QStringLiteral("Mask"), &state.network.mask},
          std::pair{QStringLiteral("Gateway"), &state.network.gateway}}) {
        if (!ini.valueExists(n, key))
            continue;
        const auto a = parseAddress(ini.readString(n, key));
        if (!a)
            return fail(error, QStringLiteral("[Network] %1 is no IPv4 address").arg(key));
        *target = *a;
    }
    if (ini.valueExists(n, QStringLiteral("MAC"))) {
        const auto mac = parseMac(ini.readString(n, QStringLiteral("MAC")));
        if (!mac)
            return fail(error, QStringLiteral("[Network] MAC is not six hexadecimal pairs"));
        state.network.mac = *mac;
    }

    for (const QString& key : ini.keys(QStringLiteral("PassThrough"))) {
        PassThroughRule rule;
        const QStringList parts = key.split(u'.');
        bool typeOk = false;
        bool slotOk = true;
        // The type is the last part of the key: "3.120" means slot 3 and type 120, while "120"
        // leaves the rule's slot at its default. split returns at least one part, so last() has
        // something to read.
        rule.msgType = parts.last().toInt(&typeOk);
        if (parts.size() == 2)
            rule.slot = parts.first().toInt(&slotOk);
        if (!typeOk || !slotOk || parts.size() > 2)
            return fail(error, QStringLiteral("[PassThrough] bad key %1").arg(key));
        rule.answer = ini.readString(QStringLiteral("PassThrough"), key).toUtf8();
        state.passThrough.push_back(rule);
    }
    if (ini.valueExists(QStringLiteral("BaseMaps"), QStringLiteral("Names"))) {
        state.baseMapNames =
            splitCommaText(ini.readString(QStringLiteral("BaseMaps"), QStringLiteral("Names")));
    }
    if (!loadScenes(ini, state, error))
        return false;
    // The caller's state may already hold a map made for another grid, as defaultState's does;
    // without the clear, completeState would keep it.
    state.outputMap.clear();
    completeState(state);
    return true;
}

// The row and column overrides go to each wall in the state, including those beyond the wall
// count. An override that is not set leaves its value alone.
bool applyOverrides(const PresetOverrides& o, ControllerState& state, QString* error) {
    if (o.walls && !setWallCount(state, *o.walls, error))
        return false;
    for (Wall& w : state.walls) {
        if (o.rows) {
            if (*o.rows < 1)
                return fail(error, QStringLiteral("rows must be at least 1"));
            w.combination.scrColumn = *o.rows;
        }
        if (o.cols) {
            if (*o.cols < 1)
                return fail(error, QStringLiteral("columns must be at least 1"));
            w.combination.scrLine = *o.cols;
        }
    }
    if (o.id) {
        if (!isValidControllerId(*o.id))
            return fail(error, QStringLiteral("bad controller id \"%1\"").arg(*o.id));
        state.id = *o.id;
    }
    if (o.cards)
        setCards(state, *o.cards);
    // Only a changed grid renumbers the outputs: one wall with rows 3 and columns 2 gets the map 1
    // to 6. Overriding just the id or the cards keeps the present map.
    if (o.walls || o.rows || o.cols) {
        state.outputMap.clear();
        completeState(state);
    }
    return true;
}

}  // namespace vx::emu
