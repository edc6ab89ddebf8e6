#pragma once
// The remote-control service's operations over the console: one object for the life of the
// service, so the current group set by SetCurrentGroup lasts across requests. Calls run on
// the window's thread (the HTTP side hands them over).
//
// Rights: every call acts as the remote user the settings name, which must be an account of
// the console. Calls that change the wall, names, scenes or plans also need that account's
// right to the wall group they act on (and the operator's); renaming inputs and saving scenes
// need an administrator or super user; the edition's user permits refuse what the window
// refuses the same user (making, closing and reordering windows, switching the display
// wall), checked for the remote user and the operator alike; a scene recall needs the
// scene's user rule to admit both; a plan runs only when its user rule admits the remote
// user (and the plan runner's check admits the operator). A refusal is a SOAP fault that
// says why: so are a plan that waits behind another and a display-wall call on a group
// whose display wall is missing or cannot do it.
//
// Ranges: scene ids are 1..255 and groups 1..4 as callers count them; other values give false
// and change nothing.
//
// Lists are CR LF ended lines of comma-separated fields; a field holding a comma, a blank, a
// quote or a control character is quoted (doubled quotes inside), so a name cannot add
// fields or lines.

#include "remote/remote_console.h"
#include "remote/soap_codec.h"

#include <QString>
#include <atomic>
#include <functional>
#include <optional>

namespace vx::remote {

struct SoapAnswer {
    bool fault = false;
    QByteArray body;
};

class RemoteService {
public:
    // `console` may be null until the console is ready (calls are then answered with a
    // fault); it must outlive this object or be cleared first.
    explicit RemoteService(Console* console = nullptr) { setConsole(console); }

    // A console given starts on the first group its operator may use.
    void setConsole(Console* console) {
        console_ = console;
        if (console_)
            followUserSwitch();
    }
    Console* console() const { return console_; }
    // The wall group 0..3 the group-wide operations act on.
    int currentGroup() const { return currentGroup_.load(); }
    // After a user switch: the first group the new operator may use (0 when none).
    void followUserSwitch();
    // After the console learnt which groups its operator may use (at log-in, after a
    // connection): a current group the operator may not use moves to his first one.
    void keepValidGroup();

    // A call that reaches a device is answered here only when its outcome is known at once
    // (false otherwise, the exchange left running): the HTTP side starts such calls with
    // start() and answers them once they ended.
    SoapAnswer call(const SoapCall& call, const QString& remoteUser);
    // The same call on another view of the console (a snapshot read off the window's thread;
    // only calls that read go there).
    SoapAnswer call(Console& console, const SoapCall& call, const QString& remoteUser);

    // Whether the operation ends in a device exchange (a scene recall or save, a decoder
    // source switch): such a call is started on the window's thread and answered once the
    // exchange ends, the caller waiting on its own thread.
    static bool reachesDevice(Op op);
    // Whether the operation opens, changes or closes windows: the canvas changes at once and
    // the call is answered once the controller took the commands (false when it did not).
    static bool changesWindows(Op op);
    // The entry of the console's window whose rights rule (user_rights_rules.h) the remote
    // user and the operator both need for the operation; empty for one every user may call
    // (reads; moving a window or switching its input; choosing the group; scenes and plans
    // keep their own user rules); nothing for an operation no rule covers (refused).
    static std::optional<QString> windowItemOf(Op op);
    // Starts a call on the window's thread. Its answer when it is known at once (a refusal, a
    // fault, a call that reaches no device); else nullopt: the exchange was started and `done`
    // gets its outcome later on the window's thread, and finish() then makes the answer.
    // The values the answer carries back are kept in `call` for finish().
    std::optional<SoapAnswer> start(SoapCall& call, const QString& remoteUser,
                                    std::function<void(bool)> done);
    // The answer of a started call whose exchange ended with `outcome` (on the window's thread).
    SoapAnswer finish(const SoapCall& call, bool outcome);

private:
    struct Refusal {
        QString text;
    };
    std::optional<Refusal> checkRights(Console& c, const SoapCall& call, const Account& account) const;
    // `refusal` gets why the console refused the call (the value is then false).
    SoapValue run(Console& c, const SoapCall& call, std::vector<SoapValue>& args,
                  QString& refusal);

    Console* console_ = nullptr;
    std::atomic<int> currentGroup_{0};
};

// One list line: the fields joined by commas (quoted where needed) and CR LF.
QString listLine(const QStringList& fields);
// Scene ids callers may use.
inline bool isSceneId(int id) {
    return id >= 1 && id <= 255;
}

}  // namespace vx::remote
