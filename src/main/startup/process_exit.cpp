#include "main/startup/process_exit.h"

#include "foundation/app/debug_log.h"
#include "foundation/users/user_mgr.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace vx {

namespace {

void logError(const char* stage, const char* what) {
    debugLog(QStringLiteral("Shutdown"),
             QString::fromLatin1(stage) + QStringLiteral(": ") + QString::fromUtf8(what));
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

void endProcessNow(int exitCode) {
    runLoggingErrors("error while saving the accounts", [] { freeUserMgr(); });
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

}  // namespace vx
