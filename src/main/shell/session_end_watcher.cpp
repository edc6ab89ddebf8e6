/*
 * Subscribes to the login manager's shutdown announcement on the system bus and, once subscribed,
 * takes a delay lock in advance, kept as an open file descriptor. An announcement emits
 * shuttingDown; the descriptor is closed right after the emit, or by the last release() if a
 * handler called hold(). Built without D-Bus, it never subscribes and the signal is never emitted.
 */
#include "main/shell/session_end_watcher.h"

#include "foundation/app/debug_log.h"

#ifdef VX_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#endif

namespace vx {
namespace {

#ifdef VX_HAVE_DBUS
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
#endif

}  // namespace

struct SessionEndWatcher::Lock {
#ifdef VX_HAVE_DBUS
    QDBusUnixFileDescriptor fd;  // the lock holds while the descriptor is open
#endif
};

SessionEndWatcher::SessionEndWatcher(QObject* parent)
    : QObject(parent), lock_(std::make_unique<Lock>()) {
#ifdef VX_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    watching_ = bus.connect(kService, kPath, kInterface, QStringLiteral("PrepareForShutdown"), this,
                            SLOT(prepareForShutdown(bool)));
    // Being watched depends on the subscription alone: if the lock is refused, announcements still
    // arrive, just without the delay.
    if (watching_)
        takeDelayLock();
#endif
}

SessionEndWatcher::~SessionEndWatcher() = default;

void SessionEndWatcher::takeDelayLock() {
#ifdef VX_HAVE_DBUS
    QDBusInterface manager(kService, kPath, kInterface, QDBusConnection::systemBus());
    const QDBusReply<QDBusUnixFileDescriptor> reply = manager.call(
        QStringLiteral("Inhibit"), QStringLiteral("shutdown"), QStringLiteral("videowall-console"),
        QStringLiteral("Display walls are switched off first"), QStringLiteral("delay"));
    if (reply.isValid())
        lock_->fd = reply.value();
    else
        debugLog(QStringLiteral("Session"),
                 QStringLiteral("no shutdown delay lock: %1").arg(reply.error().message()));
#endif
}

void SessionEndWatcher::prepareForShutdown(bool starting) {
#ifdef VX_HAVE_DBUS
    if (!starting) {  // a shutdown was called off: be ready for the next one
        // The descriptor is still open if a hold was pending, and then no second lock is
        // requested.
        if (!lock_->fd.isValid())
            takeDelayLock();
        return;
    }
    holds_ = 0;
    Q_EMIT shuttingDown();
    // Handlers connected directly have run by now, so a zero count means none needs more time.
    if (holds_ == 0)
        lock_->fd = QDBusUnixFileDescriptor();
#else
    (void)starting;
#endif
}

void SessionEndWatcher::release() {
    // With two holds the first call goes from 2 to 1 and returns, the second reaches 0 and closes
    // the descriptor; a call without a hold changes nothing.
    if (holds_ <= 0 || --holds_ > 0)
        return;
#ifdef VX_HAVE_DBUS
    lock_->fd = QDBusUnixFileDescriptor();
#endif
}

}  // namespace vx
