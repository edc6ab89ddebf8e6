// Every user of a serial port (the controller, a matrix, a display wall on its own port, the
// power sequencer behind the controller's port or on its own, the joystick that only reads)
// through the faults of its line: the far side hangs up while the port is idle, the device
// goes with its path, a device comes back on the same path, and a device is replaced on its
// path while the port is open (plugged in again, its program started again). Each loss is
// told once without any use (the port is closed, so nothing wakes the loop again and again),
// naming the port and its user, a use meanwhile fails quietly, and the next use after the
// return opens the port again and bytes flow. A replaced device is found on its path at once:
// nothing was lost, nothing is told.

#include "emulator_links/emulator_links.h"
#include "foundation/device/com_port_pool.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/lang/resource_texts.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <unistd.h>

namespace vx {
namespace {

using test::pumpUntil;

// The device end of a line reached through a fixed path: what the port sends collects in
// `bytes`; hangUp() closes the line as an unplugged device or a closed far side does.
class LineFarSide {
public:
    explicit LineFarSide(const QString& path) : path_(path) {
        const std::optional<emulinks::RawPty> pty = emulinks::openRawPty();
        if (!pty)
            return;
        master_ = pty->master;
        slave_ = pty->slave;  // held so the master reads nothing but bytes until hangUp()
        QFile::remove(path_);
        if (!QFile::link(pty->slavePath, path_))
            return;
        notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
        ok_ = true;
    }
    ~LineFarSide() { release(); }
    bool ok() const { return ok_; }

    void write(const QByteArray& data) {
        if (master_ >= 0) {
            EXPECT_EQ(::write(master_, data.constData(), size_t(data.size())), data.size());
        }
    }
    // The line goes; its path stays and the next open of it fails. The device end stays
    // held so that its number is not handed to another line meanwhile (a process running
    // beside this test could take it, and the path would then lead to that line).
    void hangUp() {
        notifier_.reset();
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }
    // The line and its number are gone for good (its path must go first).
    void release() {
        hangUp();
        if (slave_ >= 0)
            ::close(slave_);
        slave_ = -1;
    }

    QByteArray bytes;

private:
    void drain() {
        char buf[4096];
        for (int i = 0; i < 64; ++i) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0)
                return;
            bytes.append(buf, n);
        }
    }

    QString path_;
    int master_ = -1;
    int slave_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool ok_ = false;
};

// A user of a serial port: how the settings link it to the line at `path`, one use of it
// that shows bytes moving over the line (true when they did), and the text that tells the
// line's loss (the name of its format; the port's path fills it).
struct PortUser {
    const char* name;
    std::function<void(StaticLinkSettings&, const QString& path)> link;
    std::function<bool(DeviceMagr&, LineFarSide&)> use;
    std::function<QString(const QString& path)> lost;
};

std::function<QString(const QString&)> lostText(const char* format) {
    return [format](const QString& path) { return resText(format).arg(path); };
}

std::function<QString(const QString&)> lostMatrixText(const char* caption) {
    return [caption](const QString& path) {
        return resText("SMatrixComInvalid").arg(QString::fromLatin1(caption), path);
    };
}

// A use that sends: the frame reaches the far side.
std::function<bool(DeviceMagr&, LineFarSide&)> sends(ComType device) {
    return [device](DeviceMagr& magr, LineFarSide& far) {
        const QByteArray frame = "<ping," + QByteArray::number(toIndex(device)) + ">";
        far.bytes.clear();
        return magr.sendRaw(frame, device) &&
               pumpUntil([&] { return far.bytes.endsWith(frame); }, 3000);
    };
}

void serialController(StaticLinkSettings& s, const QString& path) {
    s.ctl.netSelect = false;
    s.ctl.comSelect = true;
    s.ctl.comName = path;
    s.ctl.comBaund = 115200;
}

void ownSerial(StaticLinkSettings& s, int device, const QString& path) {
    s.devices[device].valid = true;
    s.devices[device].comSet.comType = link_kind::kSerial;
    s.devices[device].comSet.comName = path;
    s.devices[device].comSet.comBaund = 9600;
}

const std::vector<PortUser>& portUsers() {
    static const std::vector<PortUser> users{
        {"controller", serialController, sends(ComType::ctCtrl), lostText("SComInvalid")},
        {"matrix",
         [](StaticLinkSettings& s, const QString& path) {
             ownSerial(s, toIndex(ComType::ctMatrixVga), path);
         },
         sends(ComType::ctMatrixVga), lostMatrixText("VGA")},
        {"display wall",
         [](StaticLinkSettings& s, const QString& path) {
             WallLinkSettings& w = s.walls[toIndex(ComType::ctLargeScr)];
             w.exists = true;
             w.connMode = ConnMode::cmCOM;
             w.comPorts = {path};
         },
         sends(ComType::ctLargeScr), lostText("SMyComInvalid")},
        {"power sequencer behind the controller", serialController,
         sends(ComType::ctTimeScheduler), lostText("SComInvalid")},
        {"power sequencer on its own port",
         [](StaticLinkSettings& s, const QString& path) {
             ownSerial(s, toIndex(ComType::ctTimeScheduler), path);
         },
         sends(ComType::ctTimeScheduler), lostText("SSequencerComInvalid")},
        {"joystick",
         [](StaticLinkSettings& s, const QString& path) {
             ownSerial(s, toIndex(ComType::ctJoystick), path);
         },
         // The joystick only reads: its polls find the line (opening it again when it was
         // lost) and take what its keyboard sends once the line is there.
         [](DeviceMagr& magr, LineFarSide& far) {
             const QByteArray keys("\xFF\x01\x00\x04\x20\x00\x25", 7);
             const ComObject* port = magr.comPorts().ports().value(0);
             QByteArray got;
             bool pressed = false;
             pumpUntil(
                 [&] {
                     got += magr.takeRawReply(ComType::ctJoystick).value_or(QByteArray());
                     if (!pressed && port && !port->lost()) {
                         far.write(keys);
                         pressed = true;
                     }
                     return got.endsWith(keys);
                 },
                 3000);
             return got.endsWith(keys);
         },
         lostText("SJoystickComInvalid")},
    };
    return users;
}

// What happens to the line, whether the user's next use then moves bytes, and whether the
// console sees the change by itself before that use.
struct LineFault {
    const char* name;
    void (*apply)(std::unique_ptr<LineFarSide>& far, const QString& path);
    bool usableAfter;
    bool seenBeforeUse;
};

// A new device end on the path; the old one goes.
void deviceOnPath(std::unique_ptr<LineFarSide>& far, const QString& path) {
    far = std::make_unique<LineFarSide>(path);
    ASSERT_TRUE(far->ok());
}

const LineFault kLineFaults[] = {
    {"line hung up", [](std::unique_ptr<LineFarSide>& far, const QString&) { far->hangUp(); },
     false, true},
    {"device gone",
     [](std::unique_ptr<LineFarSide>& far, const QString& path) {
         far->hangUp();
         QFile::remove(path);
         far->release();
     },
     false, true},
    {"device back", deviceOnPath, true, false},
    {"device replaced", deviceOnPath, true, true},
};

// A port user on a line at a fresh path: the device end, and the console's manager with the
// user's one port open on it.
struct UserOnLine {
    explicit UserOnLine(const PortUser& user) {
        if (!dir.isValid())
            return;
        path = dir.filePath(QStringLiteral("line"));
        far = std::make_unique<LineFarSide>(path);
        if (!far->ok())
            return;
        auto settings = std::make_shared<StaticLinkSettings>();
        user.link(*settings, path);
        DeviceMagr::Options options;
        options.settings = settings;
        options.deviceSocketBasePort = 0;
        magr = std::make_unique<DeviceMagr>(std::move(options));
        magr->setActive(true);
        if (!magr->openComPorts(&message) || magr->comPorts().ports().size() != 1)
            return;
        port = magr->comPorts().ports().first();
    }
    bool ok() const { return port != nullptr; }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<LineFarSide> far;
    std::unique_ptr<DeviceMagr> magr;
    QString message;  // why the port did not open
    const ComObject* port = nullptr;
};

TEST(SerialLineFaults, EveryPortUserIsToldOnceStopsReadingAndReopensOnItsNextUse) {
    for (const PortUser& user : portUsers()) {
        SCOPED_TRACE(user.name);
        UserOnLine line(user);
        ASSERT_TRUE(line.ok()) << line.message.toStdString();
        DeviceMagr& magr = *line.magr;
        std::unique_ptr<LineFarSide>& far = line.far;
        const QString& path = line.path;
        const ComObject* port = line.port;
        QSignalSpy told(&magr, &DeviceMagr::serialPortLost);
        QSignalSpy restored(&magr.comPorts(), &ComPortPool::portRestored);
        ASSERT_TRUE(user.use(magr, *far));

        for (const LineFault& fault : kLineFaults) {
            SCOPED_TRACE(fault.name);
            const qsizetype restoredBefore = restored.count();
            fault.apply(far, path);
            if (fault.usableAfter && fault.seenBeforeUse) {
                // The old line hangs up under the open port: the port opens its path again.
                EXPECT_TRUE(pumpUntil(
                    [&] { return restored.count() > restoredBefore || told.count() > 1; }, 5000));
            }
            if (!fault.usableAfter) {
                // Told without waiting for a use: the port is closed, nothing reads it on.
                EXPECT_TRUE(pumpUntil([&] { return told.count() > 0; }, 5000));
                EXPECT_TRUE(port->lost());
                EXPECT_FALSE(user.use(magr, *far));
            } else {
                EXPECT_TRUE(user.use(magr, *far));
                EXPECT_FALSE(port->lost());
            }
            pumpUntil([] { return false; }, 200);  // nothing more comes
            EXPECT_EQ(told.count(), 1);
        }
        ASSERT_FALSE(told.isEmpty());
        EXPECT_EQ(told.at(0).at(0).toString(), user.lost(path));
    }
}

// The ports are opened again (the walls set up again, a dialog's OK) while a device is away
// from its path: the open fails and is told, and the port stays the user's, so its next use
// after the device came back opens it again and bytes flow. The other ports open as ever.
TEST(SerialLineFaults, APortAwayWhenThePortsAreOpenedAgainOpensOnItsNextUse) {
    for (const PortUser& user : portUsers()) {
        SCOPED_TRACE(user.name);
        UserOnLine line(user);
        ASSERT_TRUE(line.ok()) << line.message.toStdString();
        DeviceMagr& magr = *line.magr;
        ASSERT_TRUE(user.use(magr, *line.far));

        line.far->hangUp();
        QFile::remove(line.path);
        line.far->release();
        QString message;
        EXPECT_FALSE(magr.openComPorts(&message));
        EXPECT_EQ(message, user.lost(line.path));
        EXPECT_EQ(magr.comPorts().ports().size(), 1);
        EXPECT_FALSE(user.use(magr, *line.far));

        deviceOnPath(line.far, line.path);
        EXPECT_TRUE(user.use(magr, *line.far));
    }
}

// A reader's port opens again by itself (its polls try the path once a second). A line found
// there that goes again before any byte came is the same loss, told once; once bytes came, a
// new loss is told again.
TEST(SerialLineFaults, AReaderIsToldOfALossAgainOnlyAfterBytesCame) {
    const PortUser& joystick = portUsers().back();
    ASSERT_STREQ(joystick.name, "joystick");
    UserOnLine line(joystick);
    ASSERT_TRUE(line.ok()) << line.message.toStdString();
    DeviceMagr& magr = *line.magr;
    std::unique_ptr<LineFarSide>& far = line.far;
    const QString& path = line.path;
    const ComObject* port = line.port;
    QSignalSpy told(&magr, &DeviceMagr::serialPortLost);
    ASSERT_TRUE(joystick.use(magr, *far));

    const auto hangUpAndWaitForTheLoss = [&] {
        far->hangUp();
        EXPECT_TRUE(pumpUntil([&] { return port->lost(); }, 5000));
    };
    hangUpAndWaitForTheLoss();
    EXPECT_EQ(told.count(), 1);

    // A line comes back on the path; the polls open it; it goes before it sent anything.
    far = std::make_unique<LineFarSide>(path);
    ASSERT_TRUE(far->ok());
    EXPECT_TRUE(pumpUntil(
        [&] {
            magr.takeRawReply(ComType::ctJoystick);
            return !port->lost();
        },
        10000));
    hangUpAndWaitForTheLoss();
    EXPECT_EQ(told.count(), 1);

    // Back again, and this time its keys come: the next loss is a new one.
    far = std::make_unique<LineFarSide>(path);
    ASSERT_TRUE(far->ok());
    EXPECT_TRUE(joystick.use(magr, *far));
    hangUpAndWaitForTheLoss();
    EXPECT_EQ(told.count(), 2);
}

}  // namespace
}  // namespace vx
