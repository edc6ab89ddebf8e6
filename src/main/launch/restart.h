#pragma once
// Restarting the console after a restore: the running console first gives up what a new
// console needs (the device manager with its serial ports and sockets, the listeners), then
// starts the new process and ends at once, without its close question and without writing
// its layout (the restored files stay as they are).

#include <QString>
#include <QStringList>
#include <functional>

namespace vx {

struct RestartSteps {
    // Closes the links and listeners (before the new process needs them).
    std::function<void()> releaseLinks;
    // Starts the new process; false when it did not start.
    std::function<bool()> startNew;
    // Tells the operator the new process did not start.
    std::function<void()> reportFailure;
    // Ends this process at once (exit code 0).
    std::function<void()> terminate;
};

void restartApplication(const RestartSteps& steps);

// Starts this program again with the arguments it was given (the data root included).
bool startSelfAgain();

}  // namespace vx
