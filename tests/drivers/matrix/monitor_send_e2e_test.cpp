// The communications monitor's hand-typed frame to a matrix switcher that logs in, against the
// matrix emulator on a pseudo-terminal: the frame goes as a queued exchange, the log-in first
// (again after the matrix was logged out for being idle), and a frame that could not go out
// shows on the monitor's list with the reason.

#include "drivers/matrix/matrix_registry.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/monitor/com_monitor_form.h"
#include "foundation/monitor/monitor_data_list.h"
#include "matrix_emulator/front_ends.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>

using namespace vx;
using namespace vx::matrixemu;
using vx::test::pumpUntil;

namespace {

// STX "CMD:H1CS2" ETX: input 2 on monitor 1, as typed in hexadecimal.
const QString kTypedHex = QStringLiteral("02 43 4D 44 3A 48 31 43 53 32 03");
const QByteArray kTypedBytes("\x02" "CMD:H1CS2" "\x03");
// How the emulator's log shows the frames: in hexadecimal.
const QString kTypedShown = QString::fromLatin1(kTypedBytes.toHex(' ').toUpper());
const QString kLogInShown = QStringLiteral("02 43 4D 44 3A 57");  // STX "CMD:W" ...

struct MonitorSendRig {
    MatrixEmulatorCore core{16, 16};
    PtyFrontEnd pty{core};
    std::shared_ptr<StaticLinkSettings> settings = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<DeviceMagr> magr;
    QStringList received;  // the frames the emulator received, in order
    ComMonitorForm* form = nullptr;

    MonitorSendRig() {
        QString error;
        EXPECT_TRUE(pty.open(&error)) << qPrintable(error);
        MatrixSet& set = settings->devices[toIndex(ComType::ctMatrixDVI)];
        set.valid = true;
        set.devAddr = 1;
        set.comSet.comType = link_kind::kSerial;
        set.comSet.comName = pty.slavePath();
        // The wait for an answer, which on a serial line is also the quiet that ends it: long
        // enough for the log-in's answer on a busy machine.
        set.comSet.delay = 1000;
        set.comSet.pass = core.password;
        setMatrixObj(ComType::ctMatrixDVI, matrix::matrixRegistry().create(QStringLiteral("Panasonic")));
        DeviceMagr::Options o;
        o.settings = settings;
        o.deviceSocketBasePort = 0;
        magr = std::make_unique<DeviceMagr>(std::move(o));
        magr->setActive(true);
        EXPECT_TRUE(magr->openComPorts(nullptr));
        QObject::connect(&core, &MatrixEmulatorCore::logged, [this](const QString& line) {
            const qsizetype at = line.indexOf(QStringLiteral(" <- "));
            if (at >= 0)
                received << line.mid(at + 4);
        });
        MonitorSendRoute route;
        route.sendToDevice = [this](const QByteArray& bytes, ComType kind,
                                    MonitorSendRoute::DeviceSendDone done) {
            sendMonitorBytesToDevice(*magr, bytes, kind, std::move(done));
        };
        form = showComMonitor(route, nullptr);
        form->cbbType->setCurrentIndex(toIndex(ComType::ctMatrixDVI));
        form->chkAscSend->setChecked(false);
    }
    ~MonitorSendRig() {
        delete form;
        clearMatrixObjs();
    }
    BaseMatrix* driver() const { return matrixObj(ComType::ctMatrixDVI); }
    bool typeAndSend() {
        form->cbbData->setEditText(kTypedHex);
        return form->sendTyped();
    }
    // Monitor records that tell a frame did not go out.
    QList<MonitorRecord> failureLines() const {
        QList<MonitorRecord> out;
        for (const MonitorRecord& r : monitorDataList().records()) {
            if (r.kindText == QStringLiteral("->") + comTypeToStr(ComType::ctMatrixDVI))
                out << r;
        }
        return out;
    }
};

std::string dumpList() {
    std::string out;
    for (const MonitorRecord& r : monitorDataList().records())
        out += "\n" + QString(r.kindText + u' ' + r.portText + u' ').toStdString() + r.data.toHex(' ').toStdString();
    return out;
}

struct MonitorSendCase {
    const char* name;
    bool idleFirst;  // sent once, then logged out for being idle
    bool silent;
    bool refuseLogin;
    bool arrives;
};

}  // namespace

TEST(MonitorSendToALoginMatrix, TheTypedFrameFollowsTheLogInOrTheListSaysWhyNot) {
    const MonitorSendCase cases[] = {
        {"first send", false, false, false, true},
        {"after the idle log-out", true, false, false, true},
        {"matrix silent", false, true, false, false},
        {"log-in refused", false, false, true, false},
    };
    for (const MonitorSendCase& c : cases) {
        SCOPED_TRACE(c.name);
        monitorDataList().clear();
        MonitorSendRig rig;
        if (c.idleFirst) {
            ASSERT_TRUE(rig.typeAndSend());
            ASSERT_TRUE(pumpUntil([&] { return rig.core.routeOf(1) == 2; }, 10000));
            rig.driver()->lastActiveTick -= 6000;
            rig.magr->pollTimer();
            ASSERT_FALSE(rig.driver()->loggedIn);
            ASSERT_TRUE(pumpUntil([&] { return !rig.magr->isBusy(); }, 10000));
            rig.core.handleFrame("\x02" "CMD:H1CS5" "\x03", QStringLiteral("test"));  // undo
            ASSERT_EQ(rig.core.routeOf(1), 5);
            rig.received.clear();
        }
        rig.core.faults.silent = c.silent;
        rig.core.faults.refuseLogin = c.refuseLogin;
        const int before = rig.magr->ownerThreadWaits();
        EXPECT_TRUE(rig.typeAndSend());  // under way
        if (c.arrives) {
            ASSERT_TRUE(pumpUntil([&] { return rig.received.size() >= 2 && !rig.magr->isBusy(); },
                                  10000))
                << rig.core.log().join(u'|').toStdString() << dumpList();
            ASSERT_EQ(rig.received.size(), 2) << rig.received.join(u'|').toStdString();
            EXPECT_TRUE(rig.received[0].startsWith(kLogInShown))
                << rig.received[0].toStdString();
            EXPECT_TRUE(rig.received[1] == kTypedShown)
                << rig.received[1].toStdString();
            EXPECT_EQ(rig.core.routeOf(1), 2);
            EXPECT_TRUE(rig.driver()->loggedIn);
            EXPECT_TRUE(rig.failureLines().isEmpty());
        } else {
            ASSERT_TRUE(pumpUntil([&] { return !rig.failureLines().isEmpty(); }, 10000));
            const MonitorRecord line = rig.failureLines().first();
            EXPECT_EQ(line.portText, DeviceMagr::frameSendText(DeviceMagr::FrameSend::NotLoggedIn));
            EXPECT_EQ(line.data, kTypedBytes);
            EXPECT_EQ(rig.failureLines().size(), 1);
            // The emulator got the log-in only, never the typed frame.
            pumpUntil([] { return false; }, 200);
            ASSERT_EQ(rig.received.size(), 1) << rig.received.join(u'|').toStdString();
            EXPECT_TRUE(rig.received[0].startsWith(kLogInShown));
            EXPECT_EQ(rig.core.routeOf(1), 0);
            EXPECT_FALSE(rig.driver()->loggedIn);
            EXPECT_FALSE(rig.magr->isBusy());  // the link is given back
        }
        EXPECT_EQ(rig.magr->ownerThreadWaits(), before) << "the window's thread waited";
    }
}
