#pragma once
// The two account stores of the extender tool: the RX login accounts an operator confirmed
// for business links (kept while the window is open, never saved; the first entry an operator
// confirmed for a box is the one offered), and the user store the box user dialog fills from a box.

#include "extender/box_records.h"

#include <QList>
#include <QString>
#include <optional>

namespace vx::extender {

class LoginAccounts {
public:
    void add(const LoginAccount& account) { accounts_.append(account); }
    // The first (oldest) account stored for the device id.
    std::optional<LoginAccount> find(const QString& deviceId) const;
    int count() const { return int(accounts_.size()); }

private:
    QList<LoginAccount> accounts_;
};

struct BoxUserItem {
    QString userName, password;
    int userLevel = 0;
};

class BoxUserStore {
public:
    void clear() { users_.clear(); }
    void add(const BoxUserItem& item) { users_.append(item); }
    // The first user whose name equals `name` ignoring letter case; -1 when none.
    int indexOf(const QString& name) const;
    BoxUserItem& at(int index) { return users_[index]; }
    const QList<BoxUserItem>& users() const { return users_; }

private:
    QList<BoxUserItem> users_;
};

}  // namespace vx::extender
