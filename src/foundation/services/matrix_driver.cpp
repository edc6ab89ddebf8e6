/*
 * Holds the driver objects in a static table indexed by matrix kind, and supplies the base
 * behaviour that drivers inherit. On the way out, the add...Cmds methods ask the virtual get...Cmd
 * for a single command and pass it to appendCmd, which decides between appending, refusing and
 * doing nothing. On the way back, answersIn cuts received bytes into answers, answerComplete tells
 * whether the last one is whole, and isRefusalAnswer looks for error words. Refusal messages are
 * language texts registered on first use.
 */
#include "foundation/services/matrix_driver.h"

#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"

#include <algorithm>
#include <array>

namespace vx {

namespace {

constexpr int kFirst = toIndex(ComType::ctMatrixVga);
constexpr int kLast = toIndex(ComType::ctMatrixAudio);

std::array<std::unique_ptr<BaseMatrix>, kLast - kFirst + 1>& table() {
    static std::array<std::unique_ptr<BaseMatrix>, kLast - kFirst + 1> driverSlots;
    return driverSlots;
}

bool isMatrixKind(ComType kind) {
    return toIndex(kind) >= kFirst && toIndex(kind) <= kLast;
}

}  // namespace

namespace {

// The casts matter where char is signed: bytes from 0x80 up would otherwise be negative. A NAK
// (0x15) is not text, so bytes that hold one are never cut by answersIn.
bool isAnswerText(char c) {
    return (quint8(c) >= 32 && quint8(c) < 127) || c == '\r' || c == '\n' || c == '\002' ||
           c == '\003';
}

}  // namespace

// Each piece keeps its terminator, which answerComplete needs to see. "OK\r\nERR\r\n" gives
// "OK\r\n" and "ERR\r\n"; "OK\r\nER" gives "OK\r\n" and the unfinished "ER". Empty input gives an
// empty list.
QByteArrayList BaseMatrix::answersIn(const QByteArray& bytes) const {
    const auto text = isAnswerText;
    if (!std::all_of(bytes.begin(), bytes.end(), text))
        return bytes.isEmpty() ? QByteArrayList() : QByteArrayList{bytes};
    QByteArrayList answers;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // A carriage return does not cut, so "\r\n" stays with its line instead of leaving a stray
        // "\n".
        if (c != '\n' && c != '>' && c != '\003')
            continue;
        const QByteArray answer = bytes.mid(start, i + 1 - start);
        // Blank pieces, such as an empty line between two answers, are dropped, but start still
        // moves past them.
        if (!answer.trimmed().isEmpty())
            answers << answer;
        start = i + 1;
    }
    if (!bytes.mid(start).trimmed().isEmpty())
        answers << bytes.mid(start);
    return answers;
}

bool BaseMatrix::answerComplete(const QByteArray& answer) const {
    if (answer.isEmpty())
        return false;
    if (!std::all_of(answer.begin(), answer.end(), isAnswerText))
        return true;
    const char last = answer.back();
    // A lone carriage return counts as an end here although answersIn does not cut at it: "OK\r"
    // arrives as the uncut rest and is whole.
    return last == '\n' || last == '\r' || last == '>' || last == '\003';
}

bool BaseMatrix::isRefusalAnswer(const QByteArray& answer) {
    // Error words match in either case. "NG" must be the whole trimmed answer, since as a part it
    // would also match a word like "CHANGED".
    const QByteArray upper = answer.trimmed().toUpper();
    return answer.contains('\x15') || upper.contains("ERR") || upper.contains("FAIL") ||
           upper.contains("DENIED") || upper == "NG";
}

namespace {

constexpr std::array<RegisteredText, 11> kMatrixTexts{{
    {"SMatrixCmdNotAvail", u"矩阵协议没有这个操作的命令。"},
    {"SMatrixDriverMissing", u"这个矩阵没有设置矩阵协议。"},
    {"SMatrixValueRangeFmt", u"%s %d 超出命令的范围（%d..%d）。"},
    {"SMatrixValueInput", u"输入"},
    {"SMatrixValueOutput", u"输出"},
    {"SMatrixValueScene", u"场景"},
    {"SMatrixValueSwitchCount", u"切换数量"},
    {"SMatrixValueVolume", u"音量"},
    {"SMatrixAddrFmt", u"矩阵协议无法表示地址 %d。"},
    {"SMatrixKeysFmt", u"数字 %d 无法在矩阵键盘上输入。"},
    {"SMatrixSwitchRangeFmt", u"切换范围 %d..%d 超出列表。"},
}};

QString matrixText(const char* name) {
    // The static's initialiser runs once, on the first call, so the texts are registered before
    // the first lookup.
    static const bool registered = [] {
        registerLanguageTexts(kMatrixTexts);
        return true;
    }();
    (void)registered;
    return resText(name);
}

}  // namespace

std::span<const RegisteredText> matrixRefusalTexts() {
    return kMatrixTexts;
}

QString matrixCommandNotAvailable() {
    return matrixText("SMatrixCmdNotAvail");
}

QString matrixDriverMissing() {
    return matrixText("SMatrixDriverMissing");
}

QString matrixValueOutOfRange(const char* what, int value, int min, int max) {
    static const struct {
        const char* what;
        const char* name;
    } kNames[] = {{"input", "SMatrixValueInput"},
                  {"output", "SMatrixValueOutput"},
                  {"scene", "SMatrixValueScene"},
                  {"switch count", "SMatrixValueSwitchCount"},
                  {"volume", "SMatrixValueVolume"}};
    // A name missing from the table is shown as it was passed. With "input", 70, 1 and 64 the
    // message names the translated input, then 70 and the range 1..64.
    QString named = QString::fromLatin1(what);
    for (const auto& n : kNames)
        if (qstrcmp(n.what, what) == 0)
            named = matrixText(n.name);
    return delphiFormat(matrixText("SMatrixValueRangeFmt"), {named, value, min, max});
}

QString matrixAddressNotWritable(int address) {
    return delphiFormat(matrixText("SMatrixAddrFmt"), {address});
}

QString matrixNumberNotTypable(int number) {
    return delphiFormat(matrixText("SMatrixKeysFmt"), {number});
}

QString matrixSwitchRangeOutside(int first, int last) {
    return delphiFormat(matrixText("SMatrixSwitchRangeFmt"), {first, last});
}

// The error is tested before the bytes, so a refused command never reaches the list. Empty bytes
// are a refusal only when required is set, as for switches; log-in and log-out pass false and
// succeed without adding anything.
MatrixResult BaseMatrix::appendCmd(const MatrixCmd& cmd, CmdList& list, bool required) {
    if (!cmd.ok())
        return MatrixResult::refused(cmd.error);
    if (cmd.bytes.isEmpty())
        return required ? MatrixResult::refused(matrixCommandNotAvailable()) : MatrixResult::done();
    list.add(cmd.bytes);
    return MatrixResult::done();
}

MatrixResult BaseMatrix::addSwitchCmds(quint8 devAddr, quint8 signalKind, const MatrixRoute& route,
                                       CmdList& list) {
    return appendCmd(getSwitchCmd(devAddr, signalKind, route), list, true);
}

MatrixResult BaseMatrix::addLoginCmds(quint8 devAddr, quint8 signalKind, const QString& user,
                                      const QString& pass, CmdList& list) {
    return appendCmd(getLoginCmd(devAddr, signalKind, user, pass), list, false);
}

MatrixResult BaseMatrix::addLogoutCmds(quint8 devAddr, quint8 signalKind, const QString& user,
                                       const QString& pass, CmdList& list) {
    return appendCmd(getLogoutCmd(devAddr, signalKind, user, pass), list, false);
}

quint8 matrixSignalKind(ComType kind) {
    static constexpr quint8 kinds[] = {0,    0xA0, 0xA0, 0xA1, 0xA1, 0xA5,
                                       0xA5, 0xB0, 0xB0, 0xB2, 0xB2, 0xA2};
    const int i = toIndex(kind);
    // Indexed by the kind's own number, with 0 for a number outside the table: 11 gives 0xA2, 12
    // gives 0.
    return i >= 0 && i < int(std::size(kinds)) ? kinds[i] : 0;
}

// The table keeps ownership. The pointer is valid only until setMatrixObj replaces that slot or
// clearMatrixObjs empties it, so don't keep it across those calls.
BaseMatrix* matrixObj(ComType kind) {
    return isMatrixKind(kind) ? table()[size_t(toIndex(kind) - kFirst)].get() : nullptr;
}

void setMatrixObj(ComType kind, std::unique_ptr<BaseMatrix> driver) {
    // Moving into the slot destroys the driver that was there. For a kind outside the table, the
    // passed driver is destroyed on return.
    if (isMatrixKind(kind))
        table()[size_t(toIndex(kind) - kFirst)] = std::move(driver);
}

void clearMatrixObjs() {
    for (auto& slot : table())
        slot.reset();
}

}  // namespace vx
