#include "main/startup/process_exit.h"

#include "foundation/users/user_mgr.h"

#include <cstdio>
#include <cstdlib>

namespace vx {

void endProcessNow(int exitCode) {
    freeUserMgr();  // saves the accounts
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

}  // namespace vx
