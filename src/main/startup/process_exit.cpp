/*
 * Ends the process through std::_Exit, which runs neither static destructors nor atexit handlers,
 * either after freeing the user manager or without touching it. Steps that may throw go through
 * runLoggingErrors, so an exception becomes a log line and a false result.
 */
#include "main/startup/process_exit.h"

#include "foundation/app/debug_log.h"
#include "foundation/users/user_mgr.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

namespace vx {

namespace {

void logError(const char* stage, const char* what) {
    debugLog(QStringLiteral("Shutdown"),
             QString::fromLatin1(stage) + QStringLiteral(": ") + QString::fromUtf8(what));
}

std::function<void()>& unexpectedExitSteps() {
    static std::function<void()> steps;
    return steps;
}

extern "C" void runEndStepsOnExit() {
    std::function<void()> steps = std::exchange(unexpectedExitSteps(), nullptr);
    if (!steps)
        return;
    debugLog(QStringLiteral("Shutdown"),
             QStringLiteral("ended from outside the console: running the end steps"));
    runLoggingErrors("error during clean-up", steps);
    endProcessNow(0);
}

}  // namespace

bool runLoggingErrors(const char* stage, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        logError(stage, e.what());
    } catch (...) {
        logError(stage, "unknown error");
    }
    return false;
}

void setEndStepsOnUnexpectedExit(std::function<void()> steps) {
    // The static initialiser registers the handler at the first call only; later calls just
    // replace the steps.
    static const bool registered = std::atexit(runEndStepsOnExit) == 0;
    (void)registered;
    unexpectedExitSteps() = std::move(steps);
}

void endProcessWithoutSaving(int exitCode) {
    // Flushes all open output streams, since std::_Exit need not write out their buffers.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

void endProcessNow(int exitCode) {
    // An error here is logged and does not keep the process from ending.
    runLoggingErrors("error while saving the accounts", [] { freeUserMgr(); });
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

}  // namespace vx
