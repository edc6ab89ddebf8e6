#pragma once
// Which peers a UDP listener takes datagrams from. Empty: every sender. Otherwise only the
// listed IPv4 or IPv6 addresses (an IPv4-mapped IPv6 sender counts as its IPv4 address).
// Written as comma- or blank-separated addresses, e.g. "192.168.1.20, 192.168.1.21";
// entries that are not addresses are ignored.

#include <QHostAddress>
#include <QList>
#include <QString>

namespace vx {

class SenderAllowList {
public:
    static SenderAllowList parse(const QString& text);

    bool isEmpty() const { return addresses_.isEmpty(); }
    bool allows(const QHostAddress& sender) const;
    const QList<QHostAddress>& addresses() const { return addresses_; }

private:
    QList<QHostAddress> addresses_;
};

}  // namespace vx
