// A scene's matrix routes and network sources over the console's channel list, matrix
// drivers and source switching: what a save finds on the wall, and the bytes a recall sends.

#include "main/services/scene_routes.h"

#include "drivers/matrix/matrix_registry.h"
#include "drivers/matrix/script_matrix.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/services/matrix_driver.h"
#include "main/channels/channel_fixtures.h"
#include "main/channels/free_input_search.h"
#include "main/services/main_services.h"

#include <gtest/gtest.h>
#include <QTest>

using namespace vx;
using test::addEntry;
using ST = SignalType;
using CT = ComType;
using MK = SceneMatrixKind;

namespace {

// Records the source switches; knows the screen-capture clients it is given.
class RecordingSwitching : public SourceSwitching {
public:
    // Ids that findVNCClient answers for; a test adds them before it asks for a switch.
    QStringList vncClients;
    // One entry per switch, in call order: the kind, the source id, then channel and sub-channel,
    // as in "dec {CAM} 9.2".
    QStringList calls;

    // The lookups by position find nothing here; only the lookup by id below can yield a client.
    std::optional<DecSourceInfo> decSourceAt(int) const override { return std::nullopt; }
    std::optional<QString> meetingSourceIdAt(int) const override { return std::nullopt; }
    std::optional<ScreenCaptureClient> vncClientAt(int) const override { return std::nullopt; }
    // A client exists only while its id is in vncClients. It then comes back online, with the id
    // doubling as its display name.
    std::optional<ScreenCaptureClient> findVNCClient(const QString& id) const override {
        if (!vncClients.contains(id))
            return std::nullopt;
        ScreenCaptureClient c;
        c.idStr = id;
        c.displayName = id;
        c.online = true;
        return c;
    }
    void doSwitchMatrixInput(ComType, int) override {}
    bool routeMatrixInput(ComType, int, int) override { return false; }
    // Records the request and reports success before returning, so a caller gets its completion
    // inside the call itself. The callback is called unchecked and must not be empty.
    void switchDecSourceLater(const QString& id, int channel, bool, int sub,
                              std::function<void(bool)> done) override {
        calls << QStringLiteral("dec %1 %2.%3").arg(id).arg(channel).arg(sub);
        done(true);
    }
    bool switchRDVSourceByIndex(int, int, bool, int) override { return false; }
    void switchVNCSourceLater(const QString& id, int channel, int sub,
                              std::function<void(bool)> done) override {
        calls << QStringLiteral("vnc %1 %2.%3").arg(id).arg(channel).arg(sub);
        done(true);
    }
};

// Runs MainSceneRoutes over fakes. Tests fill the channel list, wall and matrix settings, then
// either ask what a save would find or recall a scene; what goes out is collected as text in sent,
// status and the calls of switching_.
class SceneRoutesTest : public ::testing::Test {
protected:
    SceneRoutesTest() {
        auto decoders = std::make_unique<test::FakeDecoderSources>();
        // The raw pointer is taken before ownership moves into services_, so tests can still reach
        // the fake afterwards. The switching fake below is handled the same way.
        decoders_ = decoders.get();
        services_.decoderSources = std::move(decoders);
        auto switching = std::make_unique<RecordingSwitching>();
        switching_ = switching.get();
        services_.sourceSwitching = std::move(switching);
        completeWithUnavailable(services_);

        // Only these three kinds are enabled. The tests rely on ctMatrixVideo being left out to
        // show that such a kind saves and sends nothing.
        for (CT k : {CT::ctMatrixVga, CT::ctMatrixVga2, CT::ctMatrixDVI}) {
            settings_[k].valid = true;
            settings_[k].devAddr = 1;
        }
        // The links capture the fixture and read its members when called, so changes a test makes
        // to the list, wall or settings after construction still count.
        MainSceneRoutes::Links links;
        links.search = [this] {
            return FreeInputSearch(list_, wall_, matrices_, *services_.decoderSources, meetings_,
                                   clients_, ChannelSearchOptions{});
        };
        links.useCustomInputSrc = [] { return true; };
        // Returns a copy of the current settings. A kind without an entry gets a default one,
        // which is how a kind that was not enabled is answered.
        links.matrixSet = [this](CT k) { return settings_[k]; };
        // Each command becomes its own entry, "kind index:bytes", so the number of entries shows
        // how many commands a recall was split into. Completion follows at once and may be empty.
        links.send = [this](const QByteArrayList& commands, CT k, QObject*,
                            std::function<void(bool)> done) {
            for (const QByteArray& bytes : commands)
                sent << QStringLiteral("%1:%2").arg(toIndex(k)).arg(QString::fromLatin1(bytes));
            if (done)
                done(sendResult == 0);
        };
        // Written as "kind index:input=output", so "5:1=2" is input 1 on output 2 of the DVI
        // matrix.
        links.setMatrixStatus = [this](CT k, int in, int out) {
            status << QStringLiteral("%1:%2=%3").arg(toIndex(k)).arg(in).arg(out);
        };
        routes_ = std::make_unique<MainSceneRoutes>(services_, std::move(links));
    }
    // Drivers are installed through a free function rather than held by the fixture, so they are
    // dropped here to keep them out of the next test.
    ~SceneRoutesTest() override { clearMatrixObjs(); }

    static void install(CT kind, const char* protocol) {
        setMatrixObj(kind, matrix::matrixRegistry().create(QString::fromLatin1(protocol)));
    }

    ChannelList list_;
    test::FakeWall wall_;
    test::FakeMatrices matrices_;
    test::FakeMeetingSources meetings_;
    test::FakeClients clients_;
    MainServices services_;
    // Not owned: it points into services_ and is valid as long as the service stays there. The
    // same holds for switching_.
    test::FakeDecoderSources* decoders_ = nullptr;
    RecordingSwitching* switching_ = nullptr;
    std::map<CT, MatrixSet> settings_;
    // Declared after the services, fakes and settings its links reach, so it is destroyed before
    // them.
    std::unique_ptr<MainSceneRoutes> routes_;
    QStringList sent;
    QStringList status;
    // 0 makes the send link report success; another value makes it report failure.
    int sendResult = 0;
};

TEST_F(SceneRoutesTest, SaveFindsTheMatrixInputsFeedingWindowsAndTheCascadeLinks) {
    // Three names make inputs 1 to 3 known, which is why input 9 on channel 3 yields no route.
    matrices_.names[CT::ctMatrixVga] = {QStringLiteral("a"), QStringLiteral("b"),
                                        QStringLiteral("c")};
    // VGA inputs wired to matrix outputs 1..4 (their running numbers), each with the matrix
    // input last switched onto it.
    const struct {
        int channel;
        int inMapInput;
        bool onWall;
    } inputs[] = {
        {1, 2, true},   // matrix input 2 on output 1
        {2, 3, false},  // not on the wall
        {3, 9, true},   // beyond the named inputs
        {4, 2, true},   // input 2 again: the last channel gives the port
        {5, 1, true},
    };
    for (const auto& in : inputs) {
        // The running number equals the channel here, so an output in the expected routes can be
        // read as a channel.
        ChannelData& e = addEntry(list_, {in.channel, 0, ST::VGA, in.channel});
        e.inMapInput = in.inMapInput;
        if (in.onWall)
            wall_.show(in.channel, 0);
    }
    // A DVI input must not count for the VGA matrix: if it did, input 1 would end on port 6
    // instead of 5.
    addEntry(list_, {6, 0, ST::DVI, 6}).inMapInput = 1;
    wall_.show(6, 0);

    // Routes come out by matrix input, not by channel: input 1 from channel 5, then input 2, where
    // channel 4 replaces channel 1.
    EXPECT_EQ(routes_->routesOnWall(MK::VGA, 0), (std::vector<SceneRoute>{{1, 5}, {2, 4}}));
    EXPECT_TRUE(routes_->routesOnWall(MK::Video, 0).empty());  // not enabled

    // Second matrix: (first-matrix input, second-matrix input on the link, link output).
    matrices_.links[CT::ctMatrixVga2] = {{2, 7, 11}, {3, 8, 12}, {1, 0, 13}, {1, 6, 14}};
    // Links keep their own order. The second is dropped because first-matrix input 3 feeds only
    // channel 2, which is off the wall; the third because its second-matrix input is 0.
    EXPECT_EQ(routes_->routesOnWall(MK::VGA2, 0), (std::vector<SceneRoute>{{7, 11}, {6, 14}}));
    settings_[CT::ctMatrixVga2].valid = false;
    EXPECT_TRUE(routes_->routesOnWall(MK::VGA2, 0).empty());
}

TEST_F(SceneRoutesTest, RecallSendsTheDriversCommandsToEachMatrix) {
    install(CT::ctMatrixVga, "Korvane");          // one switch per command
    install(CT::ctMatrixDVI, "Korvane_Quillon");  // several switches per command
    install(CT::ctMatrixVideo, "Korvane");        // a driver, but the kind is not enabled
    // The address shows up in the command: "11,3,2,D,V" is input 1 + 10, output 3, address 2. DVI
    // keeps the fixture's address 1.
    settings_[CT::ctMatrixVga].devAddr = 2;
    settings_[CT::ctMatrixVga].comSet.portStart = 10;
    // Ready takes both a driver and an enabled kind: Video has only the driver, HDMI has neither.
    EXPECT_TRUE(routes_->matrixReady(MK::VGA));
    EXPECT_FALSE(routes_->matrixReady(MK::Video));
    EXPECT_FALSE(routes_->matrixReady(MK::HDMI));
    EXPECT_EQ(routes_->maxSwitchesPerCommand(MK::VGA), 1);
    EXPECT_GT(routes_->maxSwitchesPerCommand(MK::DVI), 1);

    EncryptIniFile ini{QString(), false};
    // The section number must match the scene number 4 passed to recallMatrixRoutes. Each value
    // lists input=output pairs.
    const QString s = QStringLiteral("Scene\\4");
    ini.writeString(s, QStringLiteral("Matrix_VGA"), QStringLiteral("1=3,2=0"));
    // Video has a stored route and a driver, yet nothing with its index may appear in sent.
    ini.writeString(s, QStringLiteral("Matrix_Video"), QStringLiteral("1=1"));
    ini.writeString(s, QStringLiteral("Matrix_DVI"), QStringLiteral("1=2,3=4"));
    scene::recallMatrixRoutes(ini, 0, 4, *routes_);

    // VGA: input + port start, the pair with output 0 skipped; DVI: one command for both
    // pairs, each recorded as its output's status first.
    EXPECT_EQ(sent,
              (QStringList{QStringLiteral("1:11,3,2,D,V"), QStringLiteral("5:(1,2,3,4,1,D,V)")}));
    // Only the DVI routes are recorded as status; the VGA route is sent without an entry here.
    EXPECT_EQ(status, (QStringList{QStringLiteral("5:1=2"), QStringLiteral("5:3=4")}));
}

TEST_F(SceneRoutesTest, ScriptedProtocolsSendTheirCommandsOnceBuiltInTheSceneOrder) {
    matrix::setMatrixScriptHostPath(QStringLiteral(VX_MATRIX_SCRIPT_HOST));
    MatrixScript script;
    script.idStr = QStringLiteral("scene-script");
    // Builds one pair per command: input 1 plus port start 10 to output 3 gives "11>3".
    script.script = QStringLiteral("Matrix.SetRetCode(Matrix.InPort() + '>' + Matrix.OutPort());");
    setMatrixObj(CT::ctMatrixVga, std::make_unique<matrix::ScriptMatrix>(script));
    // The same script object is refilled for the second driver. The first keeps what it was built
    // with, as its three separate commands below show.
    script.maxSwitchsPerCmd = 8;
    script.script = QStringLiteral(
        "var t = ''; for (var i = 0; i < Matrix.Count(); i++)"
        " t += Matrix.InPorts(i) + '>' + Matrix.OutPorts(i) + ';'; Matrix.SetRetCode(t);");
    setMatrixObj(CT::ctMatrixDVI, std::make_unique<matrix::ScriptMatrix>(script));
    settings_[CT::ctMatrixVga].comSet.portStart = 10;

    EncryptIniFile ini{QString(), false};
    const QString s = QStringLiteral("Scene\\4");
    ini.writeString(s, QStringLiteral("Matrix_VGA"), QStringLiteral("1=3,2=4,3=5"));
    ini.writeString(s, QStringLiteral("Matrix_DVI"), QStringLiteral("1=2,3=4"));
    scene::recallMatrixRoutes(ini, 0, 4, *routes_);
    // Nothing is built on the window's thread; each matrix gets its commands in scene order.
    EXPECT_TRUE(sent.isEmpty());
    // Four commands are due: three single VGA switches and one DVI command holding both pairs.
    ASSERT_TRUE(QTest::qWaitFor([this] { return sent.size() == 4; }, 60000));
    // Checked per matrix, because only the order within one matrix is fixed, not how the two
    // interleave.
    EXPECT_EQ(sent.filter(QStringLiteral("1:")),
              (QStringList{QStringLiteral("1:11>3"), QStringLiteral("1:12>4"),
                           QStringLiteral("1:13>5")}));
    EXPECT_EQ(sent.filter(QStringLiteral("5:")), QStringList{QStringLiteral("5:1>2;3>4;")});
}

TEST_F(SceneRoutesTest, NetworkSourcesOnDecoderAndCaptureInputsGoBackThroughSourceSwitching) {
    ChannelData& dec = addEntry(list_, {9, 0, ST::DECODER, -1});
    // Sub-channel 2 carries its own source. Only 9.2 is put on the wall, so {CAM} is found and
    // {MAIN} on 9.0 is not.
    addEntry(list_, {9, 2, ST::DECODER, 2}).setInMapIDStr(QStringLiteral("{CAM}"));
    dec.setInMapIDStr(QStringLiteral("{MAIN}"));
    addEntry(list_, {10, 0, ST::VNC, 1}).setInMapIDStr(QStringLiteral("desk"));
    addEntry(list_, {11, 0, ST::VNC, 2}).setInMapIDStr(QStringLiteral("off-wall"));
    // On the wall, but a VGA input carries no network source, so it is left out of the save and
    // refuses a switch later.
    addEntry(list_, {12, 0, ST::VGA, 1});
    wall_.show(9, 2);
    wall_.show(10, 0);
    wall_.show(12, 0);
    // Neither the decoder source nor the client is registered yet: a save reads the ids from the
    // channel entries alone.
    EXPECT_EQ(routes_->netSourcesOnWall(0),
              (std::vector<SceneNetSource>{{QStringLiteral("{CAM}"), 9, 2},
                                           {QStringLiteral("desk"), 10, 0}}));

    // Switching back, unlike saving, needs the id to be known, either as a decoder source or as a
    // capture client.
    decoders_->sources.insert(QStringLiteral("{CAM}"), DecSourceInfo{});
    switching_->vncClients << QStringLiteral("desk");
    const struct {
        SceneNetSource source;
        bool switched;
    } cases[] = {
        {{QStringLiteral("{CAM}"), 9, 2}, true},    {{QStringLiteral("desk"), 10, 0}, true},
        {{QStringLiteral("{CAM}"), 12, 0}, false},   // not a decoder or capture input
        {{QStringLiteral("{CAM}"), 40, 0}, false},   // no such input
        {{QStringLiteral("unknown"), 9, 1}, false},  // neither a source nor a client
    };
    for (const auto& c : cases)
        EXPECT_EQ(routes_->switchNetSource(c.source), c.switched)
            << c.source.sourceId.toStdString();
    // Exactly two calls: the refused cases never reach source switching, and each accepted id goes
    // to the switch of its own kind.
    EXPECT_EQ(switching_->calls,
              (QStringList{QStringLiteral("dec {CAM} 9.2"), QStringLiteral("vnc desk 10.0")}));
}

}  // namespace
