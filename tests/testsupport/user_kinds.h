#pragma once
// The kinds of user the rights rules tell apart: administrator, super user and normal user,
// in an edition without user permits, with the stricter user permits (OrvaskUserPermit) and
// with the minimal ones (MinUserPermit). A rights table test gives, per path, one mark per
// kind in this order ('+' the path runs, '-' it is refused), grouped by edition:
// "+++ +++ +++" is open to all.

#include "foundation/config/oem_config.h"
#include "foundation/users/user_mgr.h"

#include <QString>
#include <array>

namespace vx::test {

struct UserKind {
    const char* name;
    int mode;  // 0 administrator, 1 super user, 2 normal user
    bool orvaskUserPermit;
    bool minUserPermit;
};

inline constexpr std::array<UserKind, 9> kUserKinds{{
    {"administrator", 0, false, false},
    {"super user", 1, false, false},
    {"normal user", 2, false, false},
    {"administrator (stricter permits)", 0, true, false},
    {"super user (stricter permits)", 1, true, false},
    {"normal user (stricter permits)", 2, true, false},
    {"administrator (minimal permits)", 0, false, true},
    {"super user (minimal permits)", 1, false, true},
    {"normal user (minimal permits)", 2, false, true},
}};

// Whether the marks (blanks ignored) admit the kind at that position.
inline bool admits(const char* marks, size_t kind) {
    size_t at = 0;
    for (const char* c = marks; *c; ++c) {
        if (*c == ' ')
            continue;
        if (at++ == kind)
            return *c == '+';
    }
    return false;
}

// Sets the kind's user permits on the process-wide edition; the previous ones come back at
// the end of the scope.
class WithEditionOf {
public:
    explicit WithEditionOf(const UserKind& kind)
        : orvask_(getOEMConfig().orvaskUserPermit), minPermit_(getOEMConfig().minUserPermit) {
        getOEMConfig().orvaskUserPermit = kind.orvaskUserPermit;
        getOEMConfig().minUserPermit = kind.minUserPermit;
    }
    ~WithEditionOf() {
        getOEMConfig().orvaskUserPermit = orvask_;
        getOEMConfig().minUserPermit = minPermit_;
    }
    WithEditionOf(const WithEditionOf&) = delete;
    WithEditionOf& operator=(const WithEditionOf&) = delete;

private:
    bool orvask_;
    bool minPermit_;
};

// Sets the process-wide edition's group rights (SupportGroupPermit); the previous setting
// comes back at the end of the scope.
class WithGroupRights {
public:
    explicit WithGroupRights(bool on) : kept_(getOEMConfig().supportGroupPermit) {
        getOEMConfig().supportGroupPermit = on;
    }
    ~WithGroupRights() { getOEMConfig().supportGroupPermit = kept_; }
    WithGroupRights(const WithGroupRights&) = delete;
    WithGroupRights& operator=(const WithGroupRights&) = delete;

private:
    bool kept_;
};

// Makes the kind the process-wide current user and edition; the previous ones come back at
// the end of the scope.
class AsUserKind {
public:
    explicit AsUserKind(const UserKind& kind) : edition_(kind), mode_(userMgr().CurrentUserMode) {
        userMgr().CurrentUserMode = kind.mode;
    }
    ~AsUserKind() { userMgr().CurrentUserMode = mode_; }
    AsUserKind(const AsUserKind&) = delete;
    AsUserKind& operator=(const AsUserKind&) = delete;

private:
    WithEditionOf edition_;
    int mode_;
};

}  // namespace vx::test
