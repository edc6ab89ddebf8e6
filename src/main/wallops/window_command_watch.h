#pragma once
// Watches the window commands the controller never confirmed (no reply after three sends,
// "ERR", or dropped with the queue): the canvas may then show what the wall does not. Each
// such command is told to the operator (status bar, log list) and the windows of its wall
// group are read again from the controller, once per burst of failures. A command sent while
// the console works without a controller (offline, demo mode) awaits no answer and is none
// of these.

#include "foundation/device/send_queue.h"
#include "foundation/lang/resource_texts.h"

#include <QObject>
#include <QString>
#include <functional>
#include <set>
#include <span>

class QTimer;

namespace vx {

class DeviceMagr;

// The text telling that the controller did not confirm a window command.
QString windowCommandFailedText(const QueuedFrameResult& result);
std::span<const RegisteredText> windowCommandWatchTexts();

class WindowCommandWatch : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString& text)> tell;
        // Reads the windows of the device group again; false when it cannot now (busy), so
        // it is tried again later.
        std::function<bool(int deviceGroup)> reread;
    };
    static constexpr int kRereadDelayMs = 300;
    // A group still busy after this many tries is given up (until the next failure).
    static constexpr int kMaxRereadTries = 20;

    WindowCommandWatch(Hooks hooks, QObject* parent = nullptr);
    // Follows the device manager's finished frames.
    void watch(DeviceMagr& magr);

    void frameFinished(const QueuedFrameResult& result);

private:
    void rereadPending();

    Hooks hooks_;
    QTimer* timer_ = nullptr;
    std::set<int> pending_;  // device groups to read again
    int tries_ = 0;
};

}  // namespace vx
