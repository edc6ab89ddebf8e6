/*
 * Builds the command texts of a family of matrix protocols and, for two of them, also reads the
 * device's answers. Simple protocols are a MatrixRules table of lambdas; the Quillon and U classes
 * add handshake, reply check and route query over the link. Numbers may be remapped through INI
 * files, which are opened anew at each use, so an edited file counts from the next command on.
 * korvaneMatrixClasses at the end ties each protocol to its row.
 */
#include "drivers/matrix/korvane_protocols.h"

#include "foundation/app/data_root.h"
#include "foundation/delphi/number_text.h"
#include "foundation/delphi/text_compare.h"
#include "foundation/ini/ini_file.h"

#include <algorithm>
#include <optional>

namespace vx::matrix {

namespace {

// An empty result means the file did not load; the callers then go on with unmapped numbers or an
// empty list.
std::optional<IniFile> openConfigIni(const QString& name) {
    IniFile ini;
    if (!ini.load(configFile(name)))
        return std::nullopt;
    return ini;
}

// A comma list of an INI value; an empty value has no items.
QStringList items(const QString& value) {
    // Splitting an empty string would give one empty item, and the callers' tests for an empty
    // list or a count of items would go wrong.
    return value.isEmpty() ? QStringList() : value.split(u',');
}

// Trimming lets list items be written with blanks after the comma, as in "3, 1".
int number(const QString& text, int def) {
    return strToIntDef(text.trimmed(), def);
}

QByteArray korvaneSwitch(bool avSync, quint8 addr, quint8 k, const MatrixRoute& r) {
    // Synchronous switching takes precedence over the kind. Input 3 to output 5 at address 1 gives
    // "3,5,1,D,V" for VGA, and "3,5,1,D,Y" when avSync is set.
    const char* tail = (avSync || isAudioVideoKind(k))                             ? "D,Y"
                       : (k == kind::kVga || k == kind::kVideo || k == kind::kDvi) ? "D,V"
                                                                                   : "D,A";
    return dec(r.input) + ',' + dec(r.output) + ',' + dec(addr) + ',' + tail;
}

// The mixed matrix's input remapping: Config/QXMM.ini, section Map.
std::pair<int, int> multiModeInput(int input) {
    // With "7=12,2" input 7 goes out as input 12, sub-input 2; with "7=12" the sub-input is 0. A
    // file that does not load, an empty value or a mapped number below 1 keeps input 7 with
    // sub-input 0.
    const auto ini = openConfigIni(QStringLiteral("QXMM.ini"));
    if (!ini)
        return {input, 0};
    const QStringList parts = items(ini->readString(QStringLiteral("Map"), QString::number(input)));
    const int mapped = parts.isEmpty() ? 0 : number(parts[0], 0);
    if (mapped < 1)
        return {input, 0};
    return {mapped, parts.size() > 1 ? number(parts[1], 0) : 0};
}

char quillonKindLetter(quint8 k) {
    if (isAudioVideoKind(k))
        return 'B';
    // Every kind that is neither audio with video nor plain audio is switched as video.
    return k == kind::kAudio ? 'A' : 'V';
}

}  // namespace

MatrixRules korvaneRules(bool avSync) {
    MatrixRules r;
    r.switchCmd = [avSync](quint8 addr, quint8 k, const MatrixRoute& route) -> MatrixCmd {
        return korvaneSwitch(avSync, addr, k, route);
    };
    r.scenes = true;
    // The scene commands carry neither address nor kind: scene 4 is called with "4,R" and saved
    // with "4,S".
    r.callScene = [](quint8, quint8 scene, quint8) -> MatrixCmd { return dec(scene) + ",R"; };
    r.saveScene = [](quint8, quint8 scene, quint8) -> MatrixCmd { return dec(scene) + ",S"; };
    // Each command is answered with OK or ERR.
    r.answersEveryCommand = true;
    return r;
}

// --- Quillon ---------------------------------------------------------------------------------

QByteArray KorvaneQuillonMatrix::addressPart(quint8 addr) {
    // Address 5 gives "5,D,"; address 0 gives nothing, so the commands then carry no address. The
    // trailing comma lets the closing letter follow directly.
    return addr != 0 ? dec(addr) + ",D," : QByteArray();
}

namespace {

MatrixRules quillonRules() {
    MatrixRules r;
    r.maxSwitchesPerCmd = 32;
    // `first` and `last` are both included. Inputs 1 and 2 to outputs 3 and 4 at address 5 give
    // "(1,3,2,4,5,D,V)" for video.
    r.multiSwitch = [](quint8 addr, quint8 k, std::span<const int> in, std::span<const int> out,
                       int first, int last) -> MatrixCmd {
        QByteArray c = "(";
        for (int i = first; i <= last; ++i)
            c += dec(in[size_t(i)]) + ',' + dec(out[size_t(i)]) + ',';
        return c + KorvaneQuillonMatrix::addressPart(addr) + quillonKindLetter(k) + ')';
    };
    r.scenes = true;
    // Makes the call and the save rule from one pattern. The letter is captured by value because
    // the rules outlive this function. Scene 2 with R gives "(2,5,D,R)" at address 5 and "(2,R)"
    // at address 0.
    const auto scene = [](char letter) {
        return [letter](quint8 addr, quint8 scene, quint8) -> MatrixCmd {
            if (addr != 0)
                return '(' + dec(scene) + ',' + dec(addr) + ",D," + letter + ')';
            return '(' + dec(scene) + ',' + letter + ')';
        };
    };
    r.callScene = scene('R');
    r.saveScene = scene('S');
    return r;
}

}  // namespace

KorvaneQuillonMatrix::KorvaneQuillonMatrix()
    : RuleMatrix(std::make_shared<const MatrixRules>(quillonRules())) {}

// The device counts as present when its answer repeats the start of the question, "(1,0,"; what
// follows is not compared.
bool KorvaneQuillonMatrix::handshake(quint8 addr, IMatrixLink& link) const {
    link.send("(1,0," + addressPart(addr) + "C)");
    const QByteArray reply = link.receive();
    return !reply.isEmpty() && reply.contains("(1,0,");
}

// Reads once: a first answer without "(OK" is already a failure, unlike in the U series, where
// reading goes on.
bool KorvaneQuillonMatrix::checkReply(quint8, IMatrixLink& link) const {
    return link.receive().toUpper().contains("(OK");
}

bool KorvaneQuillonMatrix::queryRoutes(quint8 addr, std::vector<MatrixRoute>& routes,
                                       IMatrixLink& link) const {
    // Asks for all outputs in one question: outputs 3 and 4 at address 0 give "(3,4,O)". The
    // answer is matched by position, so "(7,9,O)" means input 7 on output 3 and input 9 on output
    // 4.
    QByteArray query = "(";
    for (const MatrixRoute& r : routes)
        query += dec(r.output) + ',';
    link.send(query + addressPart(addr) + "O)");
    const QByteArray reply = link.receive();
    if (reply.isEmpty() || reply.toUpper().contains("ERR"))
        return false;
    const qsizetype open = reply.indexOf('(');
    const qsizetype close = reply.indexOf(')');
    // Without a proper pair of brackets the body is empty and fails the test for the closing "O"
    // below.
    const QByteArray body =
        open >= 0 && close > open ? reply.mid(open + 1, close - open - 1) : QByteArray();
    const QList<QByteArray> parts = body.split(',');
    // The last of the tests on the answer; up to here no route has been changed, so on false the
    // caller's routes are as they were.
    if (parts.isEmpty() || parts.last().trimmed().toUpper() != "O")
        return false;
    for (size_t k = 0; k < routes.size() && k < size_t(parts.size()); ++k) {
        const QByteArray item = parts[qsizetype(k)].trimmed().toUpper();
        // A kind letter ends the input numbers; the routes from there on keep the inputs they came
        // with.
        if (item == "V" || item == "A")
            break;
        routes[k].input = number(QString::fromLatin1(item), 0);
        routes[k].inputSub = 0;
    }
    return true;
}

// --- U/T series --------------------------------------------------------------------------------

KorvaneUMatrix::Mapped KorvaneUMatrix::mapRoute(quint8 addr, const MatrixRoute& route) {
    // The starting point is the route itself with the address as its group; whatever the file does
    // not settle stays like this.
    Mapped m{route.input, route.inputSub, route.output, addr};
    const auto ini = openConfigIni(QStringLiteral("U%1.ini").arg(addr));
    if (!ini)
        return m;
    const QStringList in =
        items(ini->readString(QStringLiteral("Input"), QString::number(route.input)));
    // One item names an input without a sub-input, so the sub-input becomes 0; two items give
    // both. Any other count leaves the route's own input.
    if (in.size() == 1) {
        m.input = number(in[0], route.input);
        m.inputSub = 0;
    } else if (in.size() == 2) {
        m.input = number(in[0], route.input);
        m.inputSub = number(in[1], route.inputSub);
    }
    const QStringList out =
        items(ini->readString(QStringLiteral("Output"), QString::number(route.output)));
    // An entry for this very output goes before the Group section. With one item the group remains
    // the address.
    if (out.size() == 1 || out.size() == 2) {
        m.output = number(out[0], route.output);
        if (out.size() == 2)
            m.group = number(out[1], m.group);
        return m;
    }
    // Groups by their first output, as the boxes' own files were written for: the lines
    // "group=first output" sorted as text (so "10=33" comes before "2=17") and scanned from
    // the last; the first line whose first output lies in 1..out owns the output.
    QStringList lines = ini->sectionValues(QStringLiteral("Group"));
    ansiSortText(lines);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const qsizetype eq = it->indexOf(u'=');
        const int firstOutput = eq < 0 ? 0 : number(it->mid(eq + 1), 0);
        // With "1=1" and "2=17", output 20 belongs to group 2 as its output 20 - 17 + 1 = 4, while
        // output 5 is below 17 and falls to group 1 as output 5. A line without "=" counts as
        // first output 0 and is passed over.
        if (firstOutput > 0 && firstOutput <= route.output) {
            m.group = number(eq < 0 ? *it : it->left(eq), 0);
            m.output = route.output - firstOutput + 1;
            break;
        }
    }
    return m;
}

QList<int> KorvaneUMatrix::sceneGroups(quint8 addr) {
    QList<int> groups;
    const auto ini = openConfigIni(QStringLiteral("U%1.ini").arg(addr));
    if (!ini)
        return groups;
    for (const QString& item :
         items(ini->readString(QStringLiteral("Scene"), QStringLiteral("Groups")))) {
        // Items that are no number or not above 0 are left out: "1,x,3" gives groups 1 and 3. The
        // order of the file is kept.
        const int g = number(item, 0);
        if (g > 0)
            groups << g;
    }
    return groups;
}

MatrixCmd KorvaneUMatrix::getSwitchCmd(quint8 addr, quint8, const MatrixRoute& route) const {
    const Mapped m = mapRoute(addr, route);
    // Input 3, sub-input 1 to output 4 of group 2 gives "<SWCH,3,1,4,2>"; for group 0 the last
    // number is left out.
    return "<SWCH," + dec(m.input) + ',' + dec(m.inputSub) + ',' + dec(m.output) +
           (m.group != 0 ? QByteArray(',' + dec(m.group)) : QByteArray()) + '>';
}

MatrixResult KorvaneUMatrix::addSceneCmds(const char* word, quint8 addr, quint8 scene,
                                          CmdList& list) const {
    const QList<int> groups = sceneGroups(addr);
    // Without listed groups one command goes out, with the address in the group's place unless it
    // is 0. With groups 1 and 2 the address is not sent: calling scene 5 gives "<CALL,5,1>" and
    // "<CALL,5,2>".
    if (groups.isEmpty()) {
        list.add('<' + QByteArray(word) + ',' + dec(scene) +
                 (addr != 0 ? QByteArray(',' + dec(addr)) : QByteArray()) + '>');
    }
    for (int g : groups)
        list.add('<' + QByteArray(word) + ',' + dec(scene) + ',' + dec(g) + '>');
    return MatrixResult::done();
}

MatrixResult KorvaneUMatrix::addCallSceneCmds(quint8 addr, quint8 scene, quint8, CmdList& list) {
    return addSceneCmds("CALL", addr, scene, list);
}

MatrixResult KorvaneUMatrix::addSaveSceneCmds(quint8 addr, quint8 scene, quint8, CmdList& list) {
    return addSceneCmds("SAVE", addr, scene, list);
}

bool KorvaneUMatrix::handshake(quint8, IMatrixLink& link) const {
    link.send("<REID>");
    return link.receive().toUpper().contains("REID");
}

bool KorvaneUMatrix::checkReply(quint8, IMatrixLink& link) const {
    // Bounded by the link: a receive that gives nothing ends the wait.
    for (;;) {
        const QByteArray reply = link.receive();
        if (reply.isEmpty())
            return false;
        // Answers without OK are dropped and the next one is read, so other messages may come
        // before the confirmation.
        if (reply.toUpper().contains("OK"))
            return true;
    }
}

bool KorvaneUMatrix::queryRoutes(quint8 addr, std::vector<MatrixRoute>& routes,
                                 IMatrixLink& link) const {
    // Collects the entries of every group first and matches the routes afterwards. Without listed
    // groups the address serves as the group, the same default mapRoute uses, so both sides meet
    // on the same number.
    QList<int> groups = sceneGroups(addr);
    if (groups.isEmpty())
        groups << addr;
    std::vector<USceneData> entries;
    for (int group : groups) {
        link.send("<CALL,0," + dec(group) + '>');
        bool groupDone = false;
        // One group's answer may come in several receives; it is complete when an item contains
        // OK. If any group fails to answer, the whole query fails before a route is changed.
        while (!groupDone) {
            const QByteArray text = link.receive();
            if (!text.startsWith('<'))
                return false;  // nothing came, or not an answer
            qsizetype pos = 0;
            while (pos < text.size() && text[pos] == '<' && !groupDone) {
                const qsizetype end = text.indexOf('>', pos);
                if (end < 0)
                    break;
                const QByteArray item = text.mid(pos + 1, end - pos - 1);
                pos = end + 2;  // items are separated by one character
                if (item.toUpper().contains("OK")) {
                    groupDone = true;
                    break;
                }
                const QList<QByteArray> f = item.split(',');
                // Field 7 is read, so an item needs at least eight fields; items of another form
                // are skipped.
                if (f.size() > 7 && f[0] == "CALL") {
                    entries.push_back({group, number(QString::fromLatin1(f[1]), 0),
                                       number(QString::fromLatin1(f[2]), 0),
                                       number(QString::fromLatin1(f[7]), 0)});
                }
            }
        }
    }
    if (entries.empty())
        return false;
    for (MatrixRoute& r : routes) {
        // The entries carry the box's own group and output numbers, so the route's output is
        // mapped the same way before comparing. The first matching entry wins, and a route without
        // one keeps its input.
        const Mapped m = mapRoute(addr, r);
        for (const USceneData& e : entries) {
            if (e.group == m.group && e.output == m.output) {
                r.input = e.input;
                r.inputSub = e.inputSub;
                break;
            }
        }
    }
    return true;
}

// --- Rows ------------------------------------------------------------------------------------

std::vector<MatrixClass> korvaneMatrixClasses() {
    MatrixRules multiMode;
    // With input 7 mapped to 12,2, switching it to output 3 at address 1 gives "[swch,1,12,2,3]".
    // The sub-input is sent even when it is 0.
    multiMode.switchCmd = [](quint8 addr, quint8, const MatrixRoute& r) -> MatrixCmd {
        const auto [input, sub] = multiModeInput(r.input);
        return "[swch," + dec(addr) + ',' + dec(input) + ',' + dec(sub) + ',' + dec(r.output) + ']';
    };
    multiMode.scenes = true;
    multiMode.callScene = [](quint8 addr, quint8 scene, quint8) -> MatrixCmd {
        return "[call," + dec(addr) + ',' + dec(scene) + ']';
    };
    multiMode.saveScene = [](quint8 addr, quint8 scene, quint8) -> MatrixCmd {
        return "[save," + dec(addr) + ',' + dec(scene) + ']';
    };

    // Rows with the same protocol share korvaneRules and differ in name and texts. The Quillon and
    // U rows pass a factory instead of rules, because their classes override methods that talk
    // over the link.
    return {
        ruleRow("TKorvane_Matrix", QStringLiteral("Korvane"), QStringLiteral("Korvane"),
                korvaneRules(false)),
        ruleRow("TKorvane_AV_Matrix", QStringLiteral("Korvane (AV)"),
                QStringLiteral("Korvane 音视频同步切换矩阵"), korvaneRules(true)),
        ruleRow("TKorvane_MultiMode_Matrix", QStringLiteral("Korvane (MM)"),
                QStringLiteral("Korvane 混合矩阵"), std::move(multiMode)),
        matrixRow("TKorvane_Quillon_Matrix", QStringLiteral("Korvane (Quillon)"),
                  QStringLiteral("Korvane Quillon混合矩阵"),
                  [] { return std::make_unique<KorvaneQuillonMatrix>(); }),
        matrixRow("TKorvane_U_Matrix", QStringLiteral("Korvane (U/T)"),
                  QStringLiteral("Korvane U/T 系列混合矩阵"),
                  [] { return std::make_unique<KorvaneUMatrix>(); }),
        ruleRow("TDelvora_Matrix", QStringLiteral("Delvora"), QStringLiteral("Delvora"),
                korvaneRules(false)),
        ruleRow("TQX_santachi_D_Matrix", QStringLiteral("QX-santachi-D"),
                QStringLiteral("深圳金三立 DVI 矩阵"), korvaneRules(false)),
    };
}

}  // namespace vx::matrix
