// Reads arbitrary text as a list of allowed senders (the AllowedSenders and AllowedCallers
// settings) and asks it about a few peers: a list that was given and reads no entry admits
// nobody, and every entry is either read or named as refused. Any crash, address fault or
// signed integer overflow, or a given list that admits everybody without an entry, ends the
// run.

#include "foundation/net/sender_allow_list.h"

#include <QHostAddress>
#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024)
        return 0;  // a setting's line is far shorter
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const vx::SenderAllowList list = vx::SenderAllowList::parse(text);
    static const QHostAddress peers[] = {
        QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("10.1.2.3")),
        QHostAddress(QStringLiteral("::1")), QHostAddress(QStringLiteral("fd00::5")),
        QHostAddress(QStringLiteral("::ffff:192.168.1.20")), QHostAddress(QStringLiteral("0.0.0.0")),
    };
    for (const QHostAddress& peer : peers) {
        const bool matched = list.matches(peer);
        if (list.isEmpty() && (matched || (list.isGiven() && list.allows(peer))))
            __builtin_trap();
        if (!list.isGiven() && !list.allows(peer))
            __builtin_trap();
    }
    if (list.isGiven() && list.accepted().isEmpty() && list.refused().isEmpty())
        __builtin_trap();
    return 0;
}
