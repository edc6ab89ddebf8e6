// Plans whose route steps travel through the device manager over UDP to the matrix
// emulator: single switches and multi-switch commands of several sizes reach the switcher,
// in ceil(routes / switches per command) frames, and matrix cycling switches it too.

#include "drivers/matrix/matrix_registry.h"
#include "foundation/device/device_jobs.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/scene_commands.h"
#include "foundation/device/link_settings.h"
#include "foundation/monitor/monitor_data_list.h"
#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "matrix_emulator/front_ends.h"
#include "plan_fakes.h"
#include "plans/plan_runner.h"
#include "plans/plan_texts.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

using namespace vx;
using namespace vx::plans;
using namespace vx::plantest;

namespace {

bool waitUntilRouted(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// The recording devices, with the matrix links of a real device manager.
class ManagerPlanDevices final : public FakePlanDevices {
public:
    ManagerPlanDevices(DeviceMagr& magr, const StaticLinkSettings& links)
        : magr_(magr), links_(links) {}
    matrix::MatrixDriver* matrixDriver(ComType kind) const override {
        return matrix::matrixDriver(kind);
    }
    MatrixSet matrixSettings(ComType kind) const override { return links_.device(toIndex(kind)); }
    // Scene recalls go to `recallScene` when set.
    std::function<void(int, int, std::function<void(SceneRecall)>)> recallScene;
    void recallControllerScene(int sceneId, int group,
                               std::function<void(SceneRecall)> done) override {
        if (!recallScene) {
            FakePlanDevices::recallControllerScene(sceneId, group, std::move(done));
            return;
        }
        log << QStringLiteral("scene %1@%2").arg(sceneId).arg(group);
        recallScene(sceneId, group, std::move(done));
    }
    void sendDeviceCommands(const QByteArrayList& commands, ComType kind, QObject* receiver,
                            std::function<void(DeviceSend)> done) override {
        magr_.sendDeviceCommandsLater(commands, kind, receiver,
                                      [done = std::move(done)](int outcome, bool all) {
                                          done(deviceSendOf(outcome, all));
                                      });
    }
    // As the console's: switches answered late are told by the device manager.
    void sendSwitchCommands(const QByteArrayList& commands, ComType kind,
                            std::vector<std::pair<int, int>> routes, QObject* receiver,
                            std::function<void(DeviceSend)> done) override {
        magr_.sendSwitchCommandsLater(commands, kind, std::move(routes), receiver,
                                      [done = std::move(done)](int outcome, bool all) {
                                          done(deviceSendOf(outcome, all));
                                      });
    }

private:
    DeviceMagr& magr_;
    const StaticLinkSettings& links_;
};

// The emulator on UDP and a device manager whose VGA matrix speaks `protocol` to it.
struct EmulatorRig {
    matrixemu::MatrixEmulatorCore core{64, 64};
    matrixemu::UdpFrontEnd udp{core};
    std::shared_ptr<StaticLinkSettings> links = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<DeviceMagr> magr;

    EmulatorRig(const QString& protocol, int portStart) {
        QString error;
        EXPECT_TRUE(udp.bind(QHostAddress::LocalHost, 0, &error)) << qPrintable(error);
        MatrixSet& vga = links->devices[toIndex(ComType::ctMatrixVga)];
        vga.valid = true;
        vga.devAddr = 1;
        vga.comSet.delay = 300;
        vga.comSet.portStart = portStart;
        vga.comSet.comType = link_kind::kUdp;
        vga.comSet.remoteIP = QStringLiteral("127.0.0.1");
        vga.comSet.remotePort = udp.port();
        setMatrixObj(ComType::ctMatrixVga, matrix::matrixRegistry().create(protocol));
        DeviceMagr::Options o;
        o.settings = links;
        o.deviceSocketBasePort = 0;
        magr = std::make_unique<DeviceMagr>(std::move(o));
        magr->setActive(true);
    }
    ~EmulatorRig() { clearMatrixObjs(); }
};

}  // namespace

TEST(PlanMatrixEndToEnd, RouteStepsReachTheSwitcherInCommandsOfTheDriversSize) {
    const struct {
        const char* protocol;
        int frames;  // for 40 routes
    } cases[] = {
        {"Korvane", 40},      // one switch per command
        {"TRICOLORHEX", 1},   // 64 per command
        {"TRICOLORHEX2", 2},  // 32
        {"ORVASK_A", 10},     // 4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocol);
        EmulatorRig rig(QString::fromLatin1(c.protocol), 2);
        ASSERT_TRUE(matrix::matrixDriver(ComType::ctMatrixVga));
        ManagerPlanDevices devices(*rig.magr, *rig.links);
        FakePlanClock clock;
        ProjectHelper helper(devices, clock);
        Project& plan = helper.root().add<Project>();
        auto& step = plan.add<ProjectMatrixItem>();
        QStringList lines;
        for (int out = 1; out <= 40; ++out)
            lines << QStringLiteral("%1=%2").arg((out * 7) % 60 + 1).arg(out);
        step.setCmds(lines);
        helper.rebuildProjectList();

        ASSERT_EQ(helper.callProjectAt(0), CallResult::Ran);
        // Inputs arrive raised by the link's first input port (2).
        EXPECT_TRUE(waitUntilRouted([&] { return rig.core.routeOf(40) == (40 * 7) % 60 + 3; }))
            << rig.core.log().join(QLatin1Char('\n')).toStdString();
        for (int out = 1; out <= 40; ++out)
            EXPECT_EQ(rig.core.routeOf(out), (out * 7) % 60 + 3) << out;
        EXPECT_EQ(rig.core.framesReceived(), c.frames);
        // Each route is told once the answer to its command came (after the switcher routed).
        const auto told = [&] { return devices.log.filter(QStringLiteral("status 1 ")).size(); };
        EXPECT_TRUE(waitUntilRouted([&] { return told() >= 40; }));
        EXPECT_EQ(told(), 40);
    }
}

TEST(PlanMatrixEndToEnd, MatrixCyclingSwitchesTheEmulator) {
    EmulatorRig rig(QStringLiteral("TRICOLORHEX"), 0);
    ManagerPlanDevices devices(*rig.magr, *rig.links);
    FakePlanClock clock;
    ProjectHelper helper(devices, clock);
    Project& plan = helper.root().add<Project>();
    auto& step = plan.add<ProjectMatrixCycleItem>();
    step.group().autoMode = false;
    MatrixCycleItem& item = step.group().group.add();
    item.enabled = true;
    item.output = 12;
    item.setInputs(QStringLiteral("5,9"));
    helper.rebuildProjectList();
    ASSERT_EQ(helper.callProjectAt(0), CallResult::Ran);

    helper.tick(false);
    EXPECT_TRUE(waitUntilRouted([&] { return rig.core.routeOf(12) == 5; }));
    clock.advance(60 * 1000);
    // The runner ticks on while the first switch may still wait for its answer (a tick then
    // leaves the next switch to a later one), as its timer does.
    EXPECT_TRUE(waitUntilRouted([&] {
        helper.tick(false);
        return rig.core.routeOf(12) == 9;
    }));
}

namespace {

// Routes and a typed line for the VGA matrix, then a controller scene.
void addPlanOfRoutesAndLines(ProjectHelper& helper) {
    Project& plan = helper.root().add<Project>();
    plan.add<ProjectMatrixItem>().setCmds(
        {QStringLiteral("3=1"), QStringLiteral("4=2"), QStringLiteral("5=3")});
    auto& typed = plan.add<ProjectCustomItem>();
    typed.setComType(ComType::ctMatrixVga);
    typed.setCmds({QStringLiteral("#9,9,1,D,V")});
    plan.add<ProjectCtrlItem>().setSceneId(4);
    helper.rebuildProjectList();
}

// The frames the emulator received, with when each came.
struct ReceivedFrames {
    QStringList frames;
    std::vector<qint64> at;
    QElapsedTimer clock;
    explicit ReceivedFrames(matrixemu::MatrixEmulatorCore& core) {
        clock.start();
        QObject::connect(&core, &matrixemu::MatrixEmulatorCore::logged,
                         [this](const QString& line) {
                             const qsizetype i = line.indexOf(QStringLiteral(" <- "));
                             if (i < 0)
                                 return;
                             frames << line.mid(i);
                             at.push_back(clock.elapsed());
                         });
    }
};

// When the console wrote each frame to the matrix's link, as the communications monitor
// records it at the write: the emulator's own receive times also hold how late its event loop
// came to each datagram on a busy machine.
struct WrittenFrames {
    std::vector<qint64> at;
    QElapsedTimer clock;
    QMetaObject::Connection connection;
    WrittenFrames() {
        clock.start();
        connection = QObject::connect(&monitorDataList(), &MonitorDataList::recordsChanged, [this] {
            const MonitorDataList& list = monitorDataList();
            if (list.count() > 0 && list.records().last().kindText.startsWith(u"->") &&
                list.records().last().data.endsWith(",D,V"))
                at.push_back(clock.elapsed());
        });
    }
    ~WrittenFrames() { QObject::disconnect(connection); }
    WrittenFrames(const WrittenFrames&) = delete;
    WrittenFrames& operator=(const WrittenFrames&) = delete;
};

}  // namespace

TEST(PlanMatrixEndToEnd, APlansStepsGoOutInOrderWithoutWaitingOnTheWindow) {
    for (bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "answering");
        EmulatorRig rig(QStringLiteral("Korvane"), 0);
        rig.core.faults.silent = silent;
        ReceivedFrames received(rig.core);
        WrittenFrames written;
        ManagerPlanDevices devices(*rig.magr, *rig.links);
        FakePlanClock clock;
        ProjectHelper helper(devices, clock);
        addPlanOfRoutesAndLines(helper);
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(5);
        const int waitsBefore = rig.magr->ownerThreadWaits();
        ASSERT_EQ(helper.callProjectAt(0), CallResult::Ran);
        EXPECT_TRUE(helper.isBusy());
        // The scene waits for the matrix commands of the steps before it.
        EXPECT_TRUE(devices.log.filter(QStringLiteral("scene")).isEmpty());
        ASSERT_TRUE(waitUntilRouted([&] { return !helper.isBusy(); }));
        EXPECT_EQ(rig.magr->ownerThreadWaits(), waitsBefore);
        if (silent) {
            EXPECT_GT(ticks, 2);
        }
        EXPECT_EQ(devices.log.last(), QStringLiteral("scene 4@0"));
        EXPECT_EQ(received.frames,
                  (QStringList{QStringLiteral(" <- 3,1,1,D,V"), QStringLiteral(" <- 4,2,1,D,V"),
                               QStringLiteral(" <- 5,3,1,D,V"), QStringLiteral(" <- 9,9,1,D,V")}));
        if (silent) {
            // Every frame waited out the matrix's reply time (300 ms) before the next was
            // written.
            ASSERT_EQ(written.at.size(), received.frames.size());
            for (size_t i = 1; i < written.at.size(); ++i)
                EXPECT_GE(written.at[i] - written.at[i - 1], 300 - 5) << i;
        }
    }
}

TEST(PlanMatrixEndToEnd, ARunnerThatGoesMidPlanSendsNothingAfter) {
    EmulatorRig rig(QStringLiteral("Korvane"), 0);
    rig.core.faults.silent = true;
    ReceivedFrames received(rig.core);
    ManagerPlanDevices devices(*rig.magr, *rig.links);
    FakePlanClock clock;
    auto helper = std::make_unique<ProjectHelper>(devices, clock);
    addPlanOfRoutesAndLines(*helper);
    ASSERT_EQ(helper->callProjectAt(0), CallResult::Ran);
    ASSERT_TRUE(waitUntilRouted([&] { return received.frames.size() == 1; }));
    helper.reset();
    // Another sequence after it goes out once the one on the wire timed out: nothing of the
    // plan came between.
    bool next = false;
    rig.magr->sendDeviceCommandsLater({"8,8,1,D,V"}, ComType::ctMatrixVga, nullptr,
                                      [&next](int, bool) { next = true; });
    ASSERT_TRUE(waitUntilRouted([&] { return next; }));
    EXPECT_EQ(received.frames,
              (QStringList{QStringLiteral(" <- 3,1,1,D,V"), QStringLiteral(" <- 8,8,1,D,V")}));
    EXPECT_TRUE(devices.log.filter(QStringLiteral("scene")).isEmpty());
}

// A plan's route step to a UDP matrix: a matrix that answered before and now does not (its
// program stopped or gone) is told on the plan line and in the operation log, and no route is
// recorded as the matrix status; one that answers late (stopped, then going on) has its route
// told as made by the device manager once the answer comes, as any switch's (the window's
// captions follow it). The matrix's protocol answers every command: never heard answering
// since the console started, its silence is told all the same, and its late answer settles
// the step's route.
TEST(PlanMatrixEndToEnd, ARouteStepToAMatrixThatFellSilentIsTold) {
    enum class State {
        Answering,
        SilentAfterAnswering,
        AnsweredLate,
        NeverAnswered,
        LateFromTheStart
    };
    const struct {
        const char* what;
        State state;
    } states[] = {
        {"answering", State::Answering},
        {"silent after answering", State::SilentAfterAnswering},
        {"answered late", State::AnsweredLate},
        {"never answered", State::NeverAnswered},
        {"late from the start", State::LateFromTheStart},
    };
    for (const auto& st : states) {
        SCOPED_TRACE(st.what);
        EmulatorRig rig(QStringLiteral("Korvane"), 0);
        ManagerPlanDevices devices(*rig.magr, *rig.links);
        FakePlanClock clock;
        ProjectHelper helper(devices, clock);
        Project& plan = helper.root().add<Project>();
        plan.add<ProjectMatrixItem>().setCmds({QStringLiteral("3=1")});
        helper.rebuildProjectList();
        const bool neverHeard =
            st.state == State::NeverAnswered || st.state == State::LateFromTheStart;
        const bool late = st.state == State::AnsweredLate || st.state == State::LateFromTheStart;
        rig.core.faults.silent = st.state == State::NeverAnswered;
        if (!neverHeard) {
            bool answered = false;
            rig.magr->sendDeviceCommandsLater({"2,2,1,D,V"}, ComType::ctMatrixVga, nullptr,
                                              [&answered](int outcome, bool) {
                                                  answered = outcome == 0;
                                              });
            ASSERT_TRUE(waitUntilRouted([&] { return rig.core.routeOf(2) == 2 && answered; }));
        }
        rig.core.faults.silent =
            st.state == State::SilentAfterAnswering || st.state == State::NeverAnswered;
        if (late)
            rig.core.faults.delayMs = 1500;  // the console waits 300 ms
        QStringList settled;
        QObject::connect(rig.magr.get(), &DeviceMagr::matrixSwitchAnsweredLate,
                         [&settled](int kind, int input, int output, bool made) {
                             settled << QStringLiteral("%1 %2>%3 %4")
                                         .arg(kind)
                                         .arg(input)
                                         .arg(output)
                                         .arg(made ? QStringLiteral("made")
                                                   : QStringLiteral("refused"));
                         });
        ASSERT_EQ(helper.callProjectAt(0), CallResult::Ran);
        ASSERT_TRUE(waitUntilRouted([&] { return !helper.isBusy(); }));
        if (late) {
            EXPECT_TRUE(settled.isEmpty());
            ASSERT_TRUE(waitUntilRouted([&] { return !settled.isEmpty(); }));
            EXPECT_EQ(settled, QStringList{QStringLiteral("1 3>1 made")});
        } else {
            EXPECT_TRUE(settled.isEmpty());
        }
        EXPECT_EQ(rig.core.routeOf(1), 3);
        const bool told = st.state != State::Answering;
        const ProjectItem& step = *plan.items().front();
        const QString unanswered = planStepNoticeText(
            plan.shownCaption(),
            stepNoAnswerText(step.shownCaption(), comTypeToStr(ComType::ctMatrixVga)));
        EXPECT_EQ(devices.status.contains(unanswered), told) << devices.status.join(u'|').toStdString();
        EXPECT_EQ(devices.notices, told ? QStringList{unanswered} : QStringList());
        EXPECT_EQ(devices.log.filter(QStringLiteral("status 1 ")),
                  told ? QStringList() : QStringList{QStringLiteral("status 1 3>1")});
    }
}

// Two timed plans two seconds apart while the controller does not answer: the first recalls
// scenes and waits out its silence; the second, waiting behind it, switches the matrix on its
// own link while the console's controller reads still wait. Once the first ended, every route
// of the second reaches the matrix (which answers) without waiting for the controller's link,
// and each is recorded as the matrix status.
TEST(PlanMatrixEndToEnd, ATimedPlanWaitingBehindASilentControllerStillSwitchesTheMatrix) {
    emu::ControllerEmulator controller(emu::defaultState());
    emu::EmulatorOptions o;
    o.udpPort = 0;
    o.tcpPort = 0;
    o.forwardPort = 0;
    QString error;
    ASSERT_TRUE(controller.start(o, &error)) << error.toStdString();
    controller.faults().setGlobal(emu::FaultRule::silent());

    EmulatorRig rig(QStringLiteral("Korvane"), 0);
    rig.links->ctl.netIP = QStringLiteral("127.0.0.1");
    rig.links->ctl.netSelect = true;
    rig.links->ctl.netUsetcp = false;
    rig.links->ctl.remotePort = controller.udpPort();
    rig.links->ctl.forwardPort = controller.forwardPort();
    ASSERT_TRUE(rig.magr->connectNet(0, controller.udpPort(), controller.forwardPort(),
                                     QStringLiteral("127.0.0.1"), false));
    ReceivedFrames received(rig.core);
    ManagerPlanDevices devices(*rig.magr, *rig.links);
    // Scenes are read back from the controller on the device manager's worker.
    DeviceJobs jobs(*rig.magr, rig.magr.get());
    devices.recallScene = [&jobs](int sceneId, int group,
                                  std::function<void(PlanDevices::SceneRecall)> done) {
        jobs.run(
            [sceneId, group](ControllerChannel& ch) {
                QStringList lines;
                return SceneCommands(ch).readSceneFromDevice(group, sceneId, lines);
            },
            [done = std::move(done)](int read) {
                done(read == 0 ? PlanDevices::SceneRecall::Recalled
                               : PlanDevices::SceneRecall::Unanswered);
            });
    };
    FakePlanClock clock;
    clock.time = QTime(12, 58, 58);
    ProjectHelper helper(devices, clock);
    Project& first = helper.root().add<Project>();
    first.setCaption(QStringLiteral("first"));
    first.callByTime = true;
    first.callTime = double(QTime(12, 59, 0).msecsSinceStartOfDay()) / 86400000.0;
    first.add<ProjectCtrlItem>().setSceneId(4);
    first.add<ProjectCtrlItem>().setSceneId(5);
    Project& second = helper.root().add<Project>();
    second.setCaption(QStringLiteral("second"));
    second.callByTime = true;
    second.callTime = double(QTime(12, 59, 2).msecsSinceStartOfDay()) / 86400000.0;
    second.add<ProjectMatrixItem>().setCmds({QStringLiteral("1=1"), QStringLiteral("2=2")});
    helper.rebuildProjectList();

    helper.tick(false);  // the first check notes the time
    // The console's own controller reads go on meanwhile, one after another, each holding the
    // controller's link while it waits out the silence.
    std::function<void()> read;
    int reads = 0;
    read = [&] {
        if (++reads > 40)
            return;
        jobs.run(
            [](ControllerChannel& ch) {
                QStringList lines;
                return SceneCommands(ch).readSceneList(0, lines);
            },
            [&read](int) { read(); });
    };
    read();
    // The runner's timer ticks on while the console's clock moves on.
    const auto routed = [&] { return devices.log.filter(QStringLiteral("status 1 ")).size(); };
    EXPECT_TRUE(waitUntilRouted([&] {
        clock.advance(250);
        helper.tick(false);
        return routed() + devices.notices.size() >= 4;
    })) << devices.log.join(u'|').toStdString() << " notices "
        << devices.notices.join(u'|').toStdString();
    // The first plan's two scenes were told unanswered; nothing of the second.
    EXPECT_EQ(devices.notices.size(), 2) << devices.notices.join(u'|').toStdString();
    EXPECT_EQ(routed(), 2) << devices.log.join(u'|').toStdString();
    EXPECT_EQ(received.frames,
              (QStringList{QStringLiteral(" <- 1,1,1,D,V"), QStringLiteral(" <- 2,2,1,D,V")}))
        << devices.notices.join(u'|').toStdString();
    EXPECT_EQ(rig.core.routeOf(1), 1);
    EXPECT_EQ(rig.core.routeOf(2), 2);
}
