// Alarm pictures written by a slow camera plug-in: the window's thread keeps turning while the
// plug-in writes, the file is told once written, a player's removal asked meanwhile waits for
// the picture, and an alarm run's steps after the picture (pop-up, mail with the picture) come
// only once it is written.

#include "alarm_fakes.h"
#include "alarms/alarm_runtime.h"
#include "alarms/camera_capture.h"
#include "foundation/plugins/player_use.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace vx::alarms {
namespace {

using test::FakePlayer;
using test::FakePluginList;

// A plug-in picture that stays unwritten until the test opens the gate.
class CaptureGate {
public:
    // Runs on whichever thread calls the plug-in. It notes the call, wakes waiters and then blocks
    // until open(), so a test can look around while a picture counts as being written.
    bool capture(const char16_t* file) {
        std::unique_lock lock(mutex_);
        entered_ = true;
        thread_ = QThread::currentThread();
        // fromUtf16 copies the characters, so the name can still be read after the caller's buffer
        // is gone.
        file_ = QString::fromUtf16(file);
        changed_.notify_all();
        // Waiting releases the mutex, which lets entered(), thread() and file() answer while the
        // call is held. With open_ already set it returns without blocking. If open() never comes,
        // the call ends after 60 seconds with answer_ still true.
        changed_.wait_for(lock, std::chrono::seconds(60), [this] { return open_; });
        return answer_;
    }
    // Both values change under one lock, so the woken call never sees the gate open with the old
    // answer. Nothing closes the gate again: later captures pass straight through, which is why
    // the looping tests make a new gate for each case.
    void open(bool answer = true) {
        std::lock_guard lock(mutex_);
        answer_ = answer;
        open_ = true;
        changed_.notify_all();
    }
    bool entered() const {
        std::lock_guard lock(mutex_);
        return entered_;
    }
    QThread* thread() const {
        std::lock_guard lock(mutex_);
        return thread_;
    }
    QString file() const {
        std::lock_guard lock(mutex_);
        return file_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
    bool answer_ = true;
    // Kept for comparing with the test's thread; it is never dereferenced.
    QThread* thread_ = nullptr;
    QString file_;
};

// A timer of the window's thread; it ticks only while that thread turns its loop.
struct Ticker {
    Ticker() {
        // Capturing this is sound because the timer is a member: the connection ends with the
        // Ticker, and a QTimer member makes the struct impossible to copy.
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start(5);
    }
    QTimer timer;
    int ticks = 0;
};

// The members outlive the locals of a test body, so a CameraCapture made in a test is destroyed
// before the gate and the plug-in list it works with.
class CameraCaptureTest : public ::testing::Test {
protected:
    // The player comes from the plug-in's own createPlayer(), so it counts among that plug-in's
    // players. The default handle stands for a logged-in player, -1 for one that is not. The
    // reference is good only until the plug-in removes the player.
    FakePlayer& camera(const QString& ip, int handle = 5) {
        auto* p = static_cast<FakePlayer*>(plugins.plugin.createPlayer());
        p->ip = ip.toStdU16String();
        p->handle = handle;
        return *p;
    }
    void holdPictures(FakePlayer& p) {
        p.onCapture = [this](const char16_t* file) { return gate.capture(file); };
    }

    FakePluginList plugins;
    CaptureGate gate;
    QTemporaryDir folder;
};

TEST_F(CameraCaptureTest, ThePictureIsWrittenOnAWorkerWhileTheWindowTurns) {
    // The failing row still expects a .jpg name: the name is handed to the plug-in before the
    // outcome is known, and only the told result turns empty.
    const struct {
        const char* name;
        int mode;
        bool written;
        int captureMode;
        QString suffix;
    } cases[] = {
        {"JPEG", 1, true, 1, QStringLiteral(".jpg")},
        {"BMP", 0, true, 0, QStringLiteral(".bmp")},
        {"the plug-in fails", 1, false, 1, QStringLiteral(".jpg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CameraCapture capture(&plugins);
        CaptureGate caseGate;
        FakePlayer& p = camera(QStringLiteral("10.0.0.31"));
        p.onCapture = [&caseGate](const char16_t* file) { return caseGate.capture(file); };
        Ticker ticker;
        std::optional<QString> told;
        QThread* toldOn = nullptr;
        capture.captureLater(QStringLiteral("10.0.0.31"), folder.path(), c.mode, [&](QString file) {
            told = file;
            toldOn = QThread::currentThread();
        });
        EXPECT_FALSE(told);
        ASSERT_TRUE(vx::test::pumpUntil([&] { return caseGate.entered(); }, 10000));
        // The plug-in is writing: the window's timer goes on and nothing is told yet.
        const int ticksAtStart = ticker.ticks;
        // Ticks count from after the plug-in was entered, so earlier ones prove nothing here. Were
        // the picture written on this thread, the gate would block the loop and no tick could
        // follow.
        ASSERT_TRUE(vx::test::pumpUntil([&] { return ticker.ticks >= ticksAtStart + 3; }, 10000));
        EXPECT_FALSE(told);
        EXPECT_EQ(capture.pending(), 1);
        EXPECT_NE(caseGate.thread(), QThread::currentThread());
        caseGate.open(c.written);
        ASSERT_TRUE(vx::test::pumpUntil([&] { return told.has_value(); }, 10000));
        EXPECT_EQ(toldOn, QThread::currentThread());
        EXPECT_EQ(capture.pending(), 0);
        EXPECT_EQ(p.captureMode, c.captureMode);
        const QString asked = caseGate.file();
        // The first literal ends in a lone backslash that escapes the suffix's dot. For JPEG the
        // pattern becomes ^10\.0\.0\.31_\d{17}\.jpg$, so the name must be the address, an
        // underscore and exactly 17 digits.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^10\\.0\\.0\\.31_\\d{17}\\") + c.suffix + u'$')
                        .match(QFileInfo(asked).fileName())
                        .hasMatch())
            << asked.toStdString();
        EXPECT_EQ(QFileInfo(asked).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
        EXPECT_EQ(*told, c.written ? asked : QString());
        EXPECT_FALSE(playerHeld(&p));
        // The next case uses the same address, so this player must go or two players would match
        // it.
        plugins.plugin.removePlayer(&p);
    }
}

TEST_F(CameraCaptureTest, NoPictureWithoutALoggedInPlayerOfThatCamera) {
    camera(QStringLiteral("10.0.0.32"));               // another camera
    camera(QStringLiteral("10.0.0.31"), -1);           // not logged in
    const struct {
        const char* name;
        bool present;
        QString ip;
    } cases[] = {
        {"other camera only", true, QStringLiteral("10.0.0.33")},
        {"player not logged in", true, QStringLiteral("10.0.0.31")},
        {"no address", true, QString()},
        {"no plug-in", false, QStringLiteral("10.0.0.32")},
    };
    CameraCapture capture(&plugins);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Switched after capture was built, so the last row also needs the plug-in to be looked up
        // on each request.
        plugins.present = c.present;
        std::optional<QString> told;
        capture.captureLater(c.ip, folder.path(), 1, [&](QString file) { told = file; });
        ASSERT_TRUE(told.has_value());  // told at once: nothing to wait for
        EXPECT_TRUE(told->isEmpty());
        EXPECT_EQ(capture.pending(), 0);
    }
}

// A player whose picture is being written is removed only after the picture; the capture
// worker's end lets a picture being written end, tells nothing and makes the removal.
TEST_F(CameraCaptureTest, APlayerStaysUntilItsPictureIsWrittenAndTheEndTellsNothing) {
    for (const bool endFirst : {false, true}) {
        SCOPED_TRACE(endFirst ? "the worker ends mid-picture" : "the picture ends");
        CaptureGate caseGate;
        FakePlayer& p = camera(QStringLiteral("10.0.0.31"));
        p.onCapture = [&caseGate](const char16_t* file) { return caseGate.capture(file); };
        // Held by pointer so the worker can be ended in mid-test. It is declared after caseGate,
        // so on an early return the worker ends while the gate still exists.
        auto capture = std::make_unique<CameraCapture>(&plugins);
        int told = 0;
        capture->captureLater(QStringLiteral("10.0.0.31"), folder.path(), 1,
                              [&](QString) { ++told; });
        ASSERT_TRUE(vx::test::pumpUntil([&] { return caseGate.entered(); }, 10000));
        EXPECT_TRUE(playerHeld(&p));
        // The request is only noted while the picture holds the player. From here on p may be
        // deleted at any later step, so it is not used again.
        removePlayerWhenFree(&plugins.plugin, &p);
        ASSERT_EQ(plugins.plugin.playerCount(), 1);  // still there: its picture is written
        if (endFirst) {
            // The plug-in ends its picture while the worker's end waits for it.
            std::thread plugin([&caseGate] { caseGate.open(); });
            // This blocks the window's thread until the picture ends, so the gate has to be opened
            // from another thread. Either may come first, since an opened gate stays open.
            capture.reset();
            plugin.join();
            EXPECT_EQ(plugins.plugin.playerCount(), 0);
            // The condition is never true, so the loop simply turns for the full 100 ms.
            vx::test::pumpUntil([] { return false; }, 100);  // anything posted would run now
            EXPECT_EQ(told, 0);
        } else {
            caseGate.open();
            ASSERT_TRUE(vx::test::pumpUntil([&] { return told == 1; }, 10000));
            EXPECT_EQ(plugins.plugin.playerCount(), 0);
            capture.reset();
        }
    }
}

// The linkage the console uses for pictures, over the capture worker; the other steps record.
class CaptureLinkage final : public AlarmLinkage {
public:
    // Keeps a reference, so the CameraCapture must outlive this object.
    explicit CaptureLinkage(CameraCapture& capture) : capture_(capture) {}
    bool playSound(const QString&) override { return true; }
    // The step is recorded before the request goes on, so it stands first even when done is called
    // at once, as for a camera without a player. The run's own done goes straight to the worker,
    // which decides when the run continues.
    void capturePicture(const QString& ip, const QString& folder, int mode,
                        std::function<void(QString)> done) override {
        steps << QStringLiteral("picture ") + ip;
        capture_.captureLater(ip, folder, mode, std::move(done));
    }
    QString cameraName(const QString& ip) override { return ip; }
    void popupCamera(const IpcItem& c) override { steps << QStringLiteral("popup ") + c.ip; }
    bool hasInput(const QString&) override { return false; }
    bool showInputOnScreen(const QString&, int) override { return false; }
    PlanCall callPlan(const QString&, QString*) override { return PlanCall::NotFound; }
    // Answers at once, as showCameraOnScreen does, so a run that waits for done is not left
    // hanging.
    void recallScene(int, int, std::function<void(SceneRecall)> done) override {
        done(SceneRecall::NotRecalled);
    }
    void showCameraOnScreen(const QString&, int, int, std::function<void(int)> done) override {
        done(-1);
    }
    QStringList steps;

private:
    CameraCapture& capture_;
};

TEST_F(CameraCaptureTest, AnAlarmRunGoesOnAfterItsPictureAndMailsIt) {
    FakePlayer& p = camera(QStringLiteral("10.0.0.31"));
    holdPictures(p);
    AlarmConfig config;
    HostInfo host;
    host.hostName = QStringLiteral("Hall");
    host.host = QStringLiteral("10.0.0.5");
    host.userName = QStringLiteral("admin");
    host.password = QStringLiteral("pw");
    config.hosts = {host};
    test::mailToTestPeer(config, folder.path());
    AlarmCfgItem e;
    e.alarmHostName = QStringLiteral("Hall");
    e.alarmInPortNum = 0;
    e.sourceType = QStringLiteral("IPC");
    e.deviceIP = QStringLiteral("10.0.0.31");
    e.deviceUserName = QStringLiteral("cam");
    e.devicePassword = QStringLiteral("cpw");
    e.capturePicture = 1;
    e.sendEmail = 1;
    config.items = {e};

    // Each of these three uses the one before it, so the order matters: the runtime is destroyed
    // first and the capture worker last.
    CameraCapture capture(&plugins);
    CaptureLinkage linkage(capture);
    AlarmRuntime runtime(&plugins, linkage);
    runtime.setConfig(config);
    std::mutex mailMutex;
    QStringList attachments;
    runtime.setMailSender([&](const MailRequest& r, QString*) {
        // The lock keeps the list sound whichever thread the mail is sent from.
        std::lock_guard lock(mailMutex);
        attachments << r.attachmentFiles;
        return 0;
    });
    runtime.arm();
    // arm() leaves host calls under way. The loop must turn until none is pending before the
    // runtime counts as armed and the alarm can be fired.
    ASSERT_TRUE(vx::test::pumpUntil([&] { return runtime.pendingHostCalls() == 0; }, 10000));
    ASSERT_TRUE(runtime.armed());
    int finished = 0;
    // Counts only requests that ran something: runs of 2 adds 1, runs of 0 adds nothing.
    QObject::connect(&runtime, &AlarmRuntime::requestFinished,
                     [&](const AlarmEvent&, int runs) { finished += runs > 0 ? 1 : 0; });
    Ticker ticker;
    test::FakeAlarmHost& alarmHost = *plugins.plugin.hosts.at(0);
    // Fired from a thread of its own and joined before the loop turns again, so firing must not
    // wait for the window's thread, or the join would never return.
    std::thread sdk([&] { alarmHost.fireSwitch(2001, 0); });
    sdk.join();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return gate.entered(); }, 10000));
    const int ticksAtStart = ticker.ticks;
    ASSERT_TRUE(vx::test::pumpUntil([&] { return ticker.ticks >= ticksAtStart + 3; }, 10000));
    // The picture is being written: the window turns, the pop-up waits, triggers merge.
    EXPECT_EQ(linkage.steps, QStringList{QStringLiteral("picture 10.0.0.31")});
    // The first run is still held at the gate, so this second trigger joins it. The count is read
    // with no loop turn in between, so merging must be settled by the time firing returns.
    std::thread again([&] { alarmHost.fireSwitch(2001, 0); });
    again.join();
    EXPECT_EQ(runtime.mergedTriggers(), 1);
    gate.open();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return finished == 1; }, 10000));
    // One picture and one pop-up for two triggers: the merged one added no steps of its own.
    EXPECT_EQ(linkage.steps,
              (QStringList{QStringLiteral("picture 10.0.0.31"), QStringLiteral("popup 10.0.0.31")}));
    std::lock_guard lock(mailMutex);
    // The list gathers attachments over every mail sent, so a single entry means the picture was
    // attached once, under the very name the plug-in was given.
    EXPECT_EQ(attachments, QStringList{gate.file()});
}

}  // namespace
}  // namespace vx::alarms
