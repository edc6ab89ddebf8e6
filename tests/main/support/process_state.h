#pragma once
// Process-wide objects the console keeps (edition, settings, accounts) belong to one data
// root; tests free them before and after so each test reads its own temporary root.

#include "foundation/config/oem_config.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace vx::test {

class TempDataRoot;

// Forgets the controller id and frees the edition, the global settings, the display-wall
// link configurations, the hot-standby configuration, the account manager and the channel
// logos.
void freeProcessState();

// Writes Config/Version.edt below the root: a valid edition changed by `edit`.
void writeEdition(const TempDataRoot& root, const std::function<void(OEMConfig&)>& edit = {});

// Sets an environment variable for a scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

}  // namespace vx::test
