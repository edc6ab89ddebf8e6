#pragma once
// Watches the window commands the controller never confirmed (no reply after three sends,
// "ERR", or dropped with the queue): the canvas may then show what the wall does not. Each
// such command is told to the operator (status bar, log list) at once, naming its window; a
// window the canvas still shows is marked on it as not confirmed. Then the windows of its
// wall group are read again from the controller, once per burst of failures, and the outcome
// is told when it is known: read again (the canvas shows the controller's windows), or not
// read (the wall may differ from the canvas). A command sent while the console works without
// a controller (offline, demo mode) awaits no answer and is none of these; a confirmed
// opening, move or size takes the mark off its window (the frame carries the whole window).

#include "foundation/device/send_queue.h"
#include "foundation/device/window_commands.h"
#include "foundation/lang/resource_texts.h"

#include <QObject>
#include <QString>
#include <functional>
#include <set>
#include <span>

class QTimer;

namespace vx {

class DeviceMagr;

// The text telling that the controller did not confirm a window command; `marked`: the
// canvas marks the window it names.
QString windowCommandFailedText(const QueuedFrameResult& result, bool marked = false);
// The texts telling how the read of a device group's windows after such a command ended.
QString windowRereadText(int deviceGroup, bool read);
// The text telling that the controller answers again and the walls were read from it.
QString windowRereadOnAnswerText();
// The text telling that a source was not dragged onto the wall because the controller link
// is busy (a drag starts only while it is free): that the controller does not answer when a
// command waits for its answer past its time-out or went unanswered since it last spoke,
// else that it is busy.
QString dragWhileLinkBusyText(const DeviceMagr& magr);
// The same for a controller known silent or not.
QString dragWhileLinkBusyText(bool controllerSilent);
std::span<const RegisteredText> windowCommandWatchTexts();

class WindowCommandWatch : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString& text)> tell;
        // Reads the windows of the device group again and calls `done` with whether they came
        // (later, on this thread); false when it cannot start now (busy), so it is tried again
        // later and `done` is not called.
        std::function<bool(int deviceGroup, std::function<void(bool read)> done)> reread;
        // Marks the window of the device group as not confirmed (or takes the mark off);
        // whether the canvas shows that window.
        std::function<bool(int deviceGroup, int wndId, bool unconfirmed)> mark;
        // Whether the controller has the device group; the commands of a group it does not
        // have (such as clearing all four groups at a user switch) are neither told nor read
        // again. Every group exists when it is not set.
        std::function<bool(int deviceGroup)> groupExists;
    };
    static constexpr int kRereadDelayMs = 300;
    // A group still busy after this many tries is given up (until the next failure).
    static constexpr int kMaxRereadTries = 20;

    WindowCommandWatch(Hooks hooks, QObject* parent = nullptr);
    // Follows the device manager's finished frames.
    void watch(DeviceMagr& magr);

    void frameFinished(const QueuedFrameResult& result);
    // Whether a read after a failed command waits to run (it reads what the controller
    // carried out meanwhile).
    bool rereadWaiting() const { return !pending_.empty(); }

private:
    void rereadPending();
    void tell(const QString& text);

    Hooks hooks_;
    QTimer* timer_ = nullptr;
    std::set<int> pending_;  // device groups to read again
    int tries_ = 0;
};

}  // namespace vx
