#pragma once
// What the device manager uses of the matrix switcher drivers: the driver object of each
// matrix kind with its log-in state and the commands it builds for switching, logging in and
// logging out, and the process-wide table of driver objects, one slot per matrix kind 1..11.
// The main window fills and frees the table; the device manager only reads it. The driver
// family (src/drivers/matrix) derives its protocol classes from BaseMatrix and adds scenes,
// multi-switching, keypads and the interactive operations.

#include "foundation/commands/cmd_list.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/settings/com_type.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <memory>
#include <span>
#include <type_traits>

namespace vx {

// A route: input number (1-based), the input's sub-channel (0 when none), output number
// (1-based), and whether the route is to be made (every caller sets it).
struct MatrixRoute {
    qint32 input = 0;
    qint32 inputSub = 0;
    qint32 output = 0;
    qint32 enabled = 1;
};

// A command a driver builds: its bytes, or why the request cannot become a command (a number
// that does not fit its field, a request the protocol has no command for). Empty bytes
// without an error mean the protocol sends nothing for the request.
struct MatrixCmd {
    QByteArray bytes;
    QString error;

    MatrixCmd() = default;
    // A command is its bytes: anything that makes a QByteArray (text, concatenations).
    template <class T, class = std::enable_if_t<std::is_constructible_v<QByteArray, T> &&
                                                !std::is_same_v<std::decay_t<T>, MatrixCmd>>>
    MatrixCmd(T&& b) : bytes(QByteArray(std::forward<T>(b))) {}  // NOLINT
    static MatrixCmd refused(QString why) {
        MatrixCmd c;
        c.error = std::move(why);
        return c;
    }
    bool ok() const { return error.isEmpty(); }
};

// The outcome of a request that appends commands to a list: empty error when done.
struct MatrixResult {
    QString error;

    static MatrixResult done() { return {}; }
    static MatrixResult refused(QString why) { return {std::move(why)}; }
    bool ok() const { return error.isEmpty(); }
};

class BaseMatrix {
public:
    virtual ~BaseMatrix() = default;

    // Set by the device manager after a successful log-in, cleared when it logs out.
    bool loggedIn = false;
    // Monotonic milliseconds of the last frame sent to a matrix that needs a log-in.
    qint64 lastActiveTick = 0;

    // The matrix needs a log-in before commands.
    virtual bool needLogin() const { return false; }
    // The matrix must be logged out after 5000 ms without commands.
    virtual bool needLogout() const { return false; }
    // The reply to the last log-in command means success.
    virtual bool checkLoginReply(const QByteArray& /*reply*/) const { return true; }
    // The reply wait used when the device's own delay setting is 0 or less.
    virtual int getReplyTimeout() const { return 100; }
    // The protocol answers every command it is sent (its OK or an error word): silence is
    // told from the first command, before the matrix was ever heard.
    virtual bool answersEveryCommand() const { return false; }

    // The password the log-in commands carry for the link's password: a driver that puts a
    // default in place of a missing one answers that default, so the communications monitor
    // can mask it too.
    virtual QString loginSecret(const QString& /*user*/, const QString& pass) const { return pass; }

    // The single commands; empty when the protocol has none.
    virtual MatrixCmd getSwitchCmd(quint8 /*devAddr*/, quint8 /*signalKind*/,
                                   const MatrixRoute& /*route*/) const {
        return {};
    }
    virtual MatrixCmd getLoginCmd(quint8 /*devAddr*/, quint8 /*signalKind*/,
                                  const QString& /*user*/, const QString& /*pass*/) const {
        return {};
    }
    virtual MatrixCmd getLogoutCmd(quint8 /*devAddr*/, quint8 /*signalKind*/,
                                   const QString& /*user*/, const QString& /*pass*/) const {
        return {};
    }

    // Append the commands of a request. The base appends the single command when there is
    // one; a refused single command is reported and nothing is appended. A switch without
    // any command is refused (the protocol cannot make it); log-in and log-out may be empty.
    // Not const: a driver may remember what it built (the outputs to log out).
    virtual MatrixResult addSwitchCmds(quint8 devAddr, quint8 signalKind, const MatrixRoute& route,
                                       CmdList& list);
    virtual MatrixResult addLoginCmds(quint8 devAddr, quint8 signalKind, const QString& user,
                                      const QString& pass, CmdList& list);
    // Log-out commands carry no password (the communications monitor shows them as they are).
    virtual MatrixResult addLogoutCmds(quint8 devAddr, quint8 signalKind, const QString& user,
                                       const QString& pass, CmdList& list);

    // Told by the sender whether the commands of the last list it asked for went out
    // (a driver that remembers device state commits it only when they did).
    virtual void commandsSent(bool /*sent*/) {}

    // Bytes that came from the matrix at once, as the answers they hold, in order (answers
    // that come late may come together). The base cuts text after each line end, ">" and
    // ETX; bytes that are no text are one answer.
    virtual QByteArrayList answersIn(const QByteArray& bytes) const;
    // Whether an answer cut from bytes that stopped there is whole: text ends with a line end,
    // ">" or ETX; bytes that are no text are whole as they came.
    virtual bool answerComplete(const QByteArray& answer) const;
    // The answer to a switch says the matrix did not make it (see isRefusalAnswer).
    virtual bool refusesSwitch(const QByteArray& answer) const { return isRefusalAnswer(answer); }

    // An answer that refuses: an error word ("ERR", "FAIL", "DENIED", "NG" as a whole answer)
    // or a NAK byte.
    static bool isRefusalAnswer(const QByteArray& answer);

protected:
    // Appends cmd when it holds bytes; a refusal comes back as the result. `required`: an
    // empty command is refused as a request the protocol has no command for.
    static MatrixResult appendCmd(const MatrixCmd& cmd, CmdList& list, bool required);
};

// Refusals of the drivers and the device manager, shown to the operator in the language of
// the console (registered texts).
// A request the protocol has no command for.
QString matrixCommandNotAvailable();
// A matrix kind without driver.
QString matrixDriverMissing();
// A number the command cannot carry; `what` names it: "input", "output", "scene",
// "switch count" or "volume".
QString matrixValueOutOfRange(const char* what, int value, int min, int max);
// A device address the protocol has no character for.
QString matrixAddressNotWritable(int address);
// A number the matrix keyboard cannot type.
QString matrixNumberNotTypable(int number);
// A batch switch whose range lies outside its lists.
QString matrixSwitchRangeOutside(int first, int last);
// The names and built-in (Chinese) texts of these refusals, for language files.
std::span<const RegisteredText> matrixRefusalTexts();

// The signal-kind byte a matrix kind's switches carry: A0 for VGA, A1 for video, A5 for DVI,
// B0 for HDMI, B2 for SDI (first and second matrix alike), A2 for audio; 0 for other kinds.
quint8 matrixSignalKind(ComType kind);

// The driver object of a matrix kind (ctMatrixVga .. ctMatrixAudio); none when no driver is
// configured for it or the kind is no matrix kind.
BaseMatrix* matrixObj(ComType kind);
// Installs (or with nullptr removes) the driver object of a matrix kind.
void setMatrixObj(ComType kind, std::unique_ptr<BaseMatrix> driver);
// Frees every driver object.
void clearMatrixObjs();

}  // namespace vx
