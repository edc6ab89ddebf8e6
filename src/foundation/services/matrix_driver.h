#pragma once
// What the device manager uses of the matrix switcher drivers: the driver object of each
// matrix kind with its log-in state and the commands it builds for switching, logging in and
// logging out, and the process-wide table of driver objects, one slot per matrix kind 1..11.
// The main window fills and frees the table; the device manager only reads it. The driver
// family derives its protocol classes from BaseMatrix.

#include "foundation/commands/cmd_list.h"
#include "foundation/settings/com_type.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace vx {

// A route: input number, a second value, output number, a fourth value. Drivers read the
// input from the first and the output from the third value.
struct MatrixRoute {
    qint32 input = 0;
    qint32 value2 = 0;
    qint32 output = 0;
    qint32 value4 = 0;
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

    // Appends the commands that switch the route's input to its output (the base: the
    // driver's single switch command).
    virtual void addSwitchCmds(quint8 devAddr, quint8 signalKind, const MatrixRoute& route,
                               CmdList& list) const;
    // Appends the log-in commands built from the link's user and password (the base: the
    // driver's single log-in command, none in the base class itself).
    virtual void addLoginCmds(quint8 devAddr, quint8 signalKind, const QString& user,
                              const QString& pass, CmdList& list) const;
    virtual void addLogoutCmds(quint8 /*devAddr*/, quint8 /*signalKind*/, const QString& /*user*/,
                               const QString& /*pass*/, CmdList& /*list*/) const {}

protected:
    // The single commands of a plain driver; empty when it has none.
    virtual QByteArray switchCommand(quint8 /*devAddr*/, quint8 /*signalKind*/,
                                     const MatrixRoute& /*route*/) const {
        return {};
    }
    virtual QByteArray loginCommand(quint8 /*devAddr*/, quint8 /*signalKind*/,
                                    const QString& /*user*/, const QString& /*pass*/) const {
        return {};
    }
};

// The driver object of a matrix kind (ctMatrixVga .. ctMatrixAudio); none when no driver is
// configured for it or the kind is no matrix kind.
BaseMatrix* matrixObj(ComType kind);
// Installs (or with nullptr removes) the driver object of a matrix kind.
void setMatrixObj(ComType kind, std::unique_ptr<BaseMatrix> driver);
// Frees every driver object.
void clearMatrixObjs();

}  // namespace vx
