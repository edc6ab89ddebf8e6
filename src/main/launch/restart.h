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

// Starts this program again with the arguments it was given (the data root included). The
// new process learns this process's id and waits for it to end before it opens its files,
// ports and devices.
bool startSelfAgain();

// The environment variable that carries the id of the process to wait for.
inline constexpr char kRestartAfterPidVariable[] = "VX_RESTART_AFTER_PID";
// At the start of a restarted process: waits until the process named by the variable has
// ended (at most `timeoutMs`), and removes the variable. False when it was still running.
bool waitForPreviousProcess(int timeoutMs = 15000);

}  // namespace vx
