#include "foundation/net/sender_allow_list.h"

#include <QRegularExpression>

namespace vx {
namespace {

QHostAddress plain(const QHostAddress& a) {
    bool isV4 = false;
    const quint32 v4 = a.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : a;
}

}  // namespace

SenderAllowList SenderAllowList::parse(const QString& text) {
    SenderAllowList list;
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        QHostAddress a;
        if (a.setAddress(part))
            list.addresses_.append(plain(a));
    }
    return list;
}

bool SenderAllowList::allows(const QHostAddress& sender) const {
    if (addresses_.isEmpty())
        return true;
    const QHostAddress s = plain(sender);
    for (const QHostAddress& a : addresses_) {
        if (a == s)
            return true;
    }
    return false;
}

}  // namespace vx
