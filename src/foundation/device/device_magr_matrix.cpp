// Matrix switchers behind the device manager: log-in before a frame, automatic log-out after
// five seconds without traffic, and switching. Log-in frames carry the link's password; the
// communications monitor records them with the password masked, and log-out frames, which
// carry none, as they are.

#include "foundation/app/debug_log.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/monotonic_clock.h"
#include "foundation/services/matrix_driver.h"
#include "foundation/text/gbk_codec.h"

#include <QPointer>
#include <memory>

namespace vx {

namespace {

constexpr qint64 kLogoutAfterMs = 5000;

quint8 signalKindOf(int device) {
    return device >= 0 && device <= kLastMatrixDevice ? matrixSignalKind(ComType(device)) : 0;
}

}  // namespace

BaseMatrix* DeviceMagr::loginDriver(int device) const {
    if (!isLoginMatrixDevice(device))
        return nullptr;
    BaseMatrix* driver = matrixObj(static_cast<ComType>(device));
    return driver && driver->needLogin() ? driver : nullptr;
}

bool DeviceMagr::matrixLoggedIn(int device) {
    BaseMatrix* driver = loginDriver(device);
    if (!driver)
        return true;
    if (!driver->loggedIn) {
        // Logging in takes exchanges with the matrix: sendAfterLogInLater and the device
        // command sequences do it as queued exchanges.
        debugLog(QStringLiteral("Matrix"),
                 QStringLiteral("a frame for %1 was not sent: the matrix is not logged in")
                     .arg(settings_->displayName(device)));
        return false;
    }
    driver->lastActiveTick = clock_->nowMs();
    return true;
}

int DeviceMagr::matrixReplyTimeout(int device) const {
    const BaseMatrix* driver = matrixObj(static_cast<ComType>(device));
    return driver ? driver->getReplyTimeout() : 100;
}

void DeviceMagr::pollTimer() {
    if (isBusy())
        return;
    const qint64 now = clock_->nowMs();
    for (int device = 0; device < kDeviceCount; ++device) {
        BaseMatrix* driver = loginDriver(device);
        if (!driver || !driver->needLogout() || !driver->loggedIn)
            continue;
        if (now - driver->lastActiveTick <= kLogoutAfterMs)
            continue;
        driver->loggedIn = false;
        driver->lastActiveTick = 0;
        const MatrixSet set = settings_->device(device);
        auto commands = std::make_shared<CmdList>();
        driver->addLogoutCmds(quint8(set.devAddr), signalKindOf(device), set.comSet.user,
                              set.comSet.pass, *commands);
        // In the order of the device sequences, never waiting on this thread.
        QPointer<DeviceMagr> self(this);
        runDeviceSequence([self, device, commands](std::function<void()> finished) {
            if (!self) {
                finished();
                return;
            }
            // Log-out frames carry no password: the monitor shows them as they are.
            self->sendMatrixSequenceLater(device, commands, 0, {},
                                          [finished](bool, const QByteArray&) { finished(); });
        });
    }
}

}  // namespace vx
