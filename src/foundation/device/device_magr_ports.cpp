// Opening the serial ports and the process-wide instance of the device manager.

#include "foundation/device/com_port_pool.h"
#include "foundation/device/device_magr.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <array>
#include <limits>

namespace vx {

namespace {

constexpr std::array<RegisteredText, 4> kDevicePortTexts{{
    {"SSequencerComIsEmpty", u"时序电源控制器使用的 COM 口为空，请重新设置！"},
    {"SSequencerComInvalid",
     u"时序电源控制器使用的 COM 口 %1 不可用！\r\n请在 \"接口设置\" 中选择正确的端口！"},
    {"SJoystickComIsEmpty", u"摇杆使用的 COM 口为空，请重新设置！"},
    {"SJoystickComInvalid",
     u"摇杆使用的 COM 口 %1 不可用！\r\n请在 \"接口设置\" 中选择正确的端口！"},
}};

// The pause after a serial send for the slowest baud rate in use.
int pauseForBaud(int baud) {
    if (baud >= 9600)
        return 10;
    if (baud >= 4800)
        return 20;
    if (baud >= 2400)
        return 40;
    if (baud >= 1200)
        return 80;
    return 100;
}

// Why a port of the controller (an empty `matrix`) or of a matrix (its kind) did not open: it
// is not set, or it cannot be used.
QString portText(const QString& matrix, const QString& portName) {
    if (matrix.isEmpty())
        return portName.isEmpty() ? resText("SComNameIsEmpty")
                                  : resText("SComInvalid").arg(portName);
    return portName.isEmpty() ? resText("SMatrixComIsEmpty").arg(matrix)
                              : resText("SMatrixComInvalid").arg(matrix, portName);
}

// The same for a port of the display walls.
QString wallPortText(const QString& portName) {
    return portName.isEmpty() ? resText("SMyComIsEmpty") : resText("SMyComInvalid").arg(portName);
}

// The same for the power sequencer's own port.
QString sequencerPortText(const QString& portName) {
    (void)DeviceMagr::devicePortTexts();
    return portName.isEmpty() ? resText("SSequencerComIsEmpty")
                              : resText("SSequencerComInvalid").arg(portName);
}

// The same for the joystick's port: the joystick is no matrix.
QString joystickPortText(const QString& portName) {
    (void)DeviceMagr::devicePortTexts();
    return portName.isEmpty() ? resText("SJoystickComIsEmpty")
                              : resText("SJoystickComInvalid").arg(portName);
}

// The matrices (and the joystick) that may have a serial port of their own, with the caption
// their port texts name (none for the joystick, which has texts of its own).
struct MatrixPortCaption {
    int device;
    const char* caption;
};
constexpr MatrixPortCaption kMatrixPorts[] = {
    {1, "VGA"}, {2, "VGA2"},  {3, "Video"},  {4, "Video2"}, {5, "DVI"},    {6, "DVI2"},
    {7, "HDMI"}, {8, "HDMI2"}, {9, "SDI"},    {10, "SDI2"}, {11, "Audio"}, {kJoystickDevice, nullptr}};

QString ownPortText(const MatrixPortCaption& m, const QString& portName) {
    return m.caption ? portText(QString::fromLatin1(m.caption), portName)
                     : joystickPortText(portName);
}

}  // namespace

std::span<const RegisteredText> DeviceMagr::devicePortTexts() {
    static const bool registered = [] {
        registerLanguageTexts(kDevicePortTexts);
        return true;
    }();
    (void)registered;
    return kDevicePortTexts;
}

QString DeviceMagr::lostPortText(const QString& portName, quint32 devices) {
    if (devices & 1u)
        return portText(QString(), portName);
    for (const MatrixPortCaption& m : kMatrixPorts) {
        if (devices & (1u << m.device))
            return ownPortText(m, portName);
    }
    if (devices & (1u << kTimeSchedulerDevice))
        return sequencerPortText(portName);
    return wallPortText(portName);
}

bool DeviceMagr::openComPorts(QString* message) {
    lastTarget_ = QStringLiteral("COM");
    comPorts_->closeAll();
    // Nothing the ports owed comes on them opened again.
    ctrlAnswers_.clear();
    int slowest = std::numeric_limits<int>::max();
    auto open = [&](int device, const SerialLineSettings& line) {
        bool opened = false;
        if (!comPorts_->addComPort(device, line, &opened))
            return false;
        if (opened)
            slowest = qMin(slowest, line.baudRate);
        return true;
    };
    auto fail = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };

    const EditionLinkFlags edition = settings_->edition();
    const CtlSet ctl = settings_->controller();
    if (!edition.channelVersion && ctl.comSelect) {
        if (!open(kCtrlDevice, SerialLineSettings{ctl.comName, ctl.comBaund, 3, 0, 0})) {
            return fail(portText(QString(), ctl.comName));
        }
    }

    // A device with a serial port of its own opens it with its line settings.
    const auto openOwn = [&](int device) {
        const MatrixSet dev = settings_->device(device);
        if (!dev.valid || dev.comSet.comType != link_kind::kSerial)
            return true;
        const MatrixComSet& com = dev.comSet;
        return open(device, SerialLineSettings{com.comName, com.comBaund, com.dataBits,
                                               com.stopBits, com.parityBits});
    };
    for (const MatrixPortCaption& m : kMatrixPorts) {
        if (!openOwn(m.device)) {
            return fail(ownPortText(m, settings_->device(m.device).comSet.comName));
        }
    }
    if (!openOwn(kTimeSchedulerDevice))
        return fail(sequencerPortText(settings_->device(kTimeSchedulerDevice).comSet.comName));

    if (edition.supportLargeScr) {
        static const int kWalls[] = {12, 13, 14, 15, 16, 18, 19, 20};

        for (int device : kWalls) {
            const WallLinkSettings wall = settings_->wall(device);
            if (!wall.exists || wall.connMode != ConnMode::cmCOM)
                continue;
            for (const QString& name : wall.comPorts) {
                if (!open(device, SerialLineSettings{name, wall.baundRate, 3, 0, 0})) {
                    return fail(wallPortText(name));
                }
            }
        }
    }

    sendPause_ = slowest == std::numeric_limits<int>::max() ? 10 : pauseForBaud(slowest);
    return true;
}

namespace {

std::unique_ptr<DeviceMagr>& instanceSlot() {
    static std::unique_ptr<DeviceMagr> instance;
    return instance;
}

}  // namespace

DeviceMagr& getDeviceMagr() {
    std::unique_ptr<DeviceMagr>& slot = instanceSlot();
    if (!slot) {
        DeviceMagr::Options options;
        options.settings = std::make_shared<ConsoleLinkSettings>();
        // VX_BROADCAST_ADDRESS (a rehearsal on one machine): broadcasts go to that address
        // from it, as if it were the only adapter, instead of to every network card.
        const QHostAddress stand(qEnvironmentVariable("VX_BROADCAST_ADDRESS"));
        if (!stand.isNull() && stand.protocol() == QAbstractSocket::IPv4Protocol) {
            options.net.adapters = [stand] { return QList<BroadcastAdapter>{{stand, stand}}; };
            options.net.limitedBroadcast = stand;
        }
        if (QCoreApplication::instance())
            options.devMode = commandLineHasDevMode(QCoreApplication::arguments());
        slot = std::make_unique<DeviceMagr>(std::move(options));
        slot->setActive(false);
    }
    return *slot;
}

DeviceMagr& resetDeviceMagr(DeviceMagr::Options options) {
    std::unique_ptr<DeviceMagr>& slot = instanceSlot();
    slot.reset();
    slot = std::make_unique<DeviceMagr>(std::move(options));
    slot->setActive(false);
    return *slot;
}

}  // namespace vx
