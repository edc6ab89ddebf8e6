// Camera control: what each button and joystick action sends to a plug-in player, to a stream
// media server and to the controller's camera block; speeds in the camera's range; the
// joystick queue's pace.

#include "codecs/localvideo/local_players.h"
#include "codecs/localvideo/ptz_control.h"
#include "codecs/localvideo/fake_camera_plugin.h"

#include <gtest/gtest.h>

namespace vx::codecs::test {
namespace {

TEST(PtzButtons, EachButtonMovesOnPressAndStopsItsOwnMotionOnRelease) {
    struct Case {
        int tag;
        const char* press;
        const char* release;  // empty: nothing
    };
    const Case cases[] = {
        {1, "ptzUpLeft 4", "ptzStop"},   {2, "ptzUp 4", "ptzStop"},
        {3, "ptzUpRight 4", "ptzStop"},  {4, "ptzLeft 4", "ptzStop"},
        {5, "ptzRight 4", "ptzStop"},    {6, "ptzDownLeft 4", "ptzStop"},
        {7, "ptzDown 4", "ptzStop"},     {8, "ptzDownRight 4", "ptzStop"},
        {9, "ptzStop", ""},              {10, "zoomOut 4", "stopLens 2"},
        {11, "focusFar 4", "stopLens 3"}, {12, "irisClose 4", "stopLens 6"},
        {13, "zoomIn 4", "stopLens 1"},  {14, "focusNear 4", "stopLens 4"},
        {15, "irisOpen 4", "stopLens 5"},
    };
    for (const Case& c : cases) {
        FakeCamera cam;
        EXPECT_TRUE(runPtzButton(cam, c.tag, true, 4));
        EXPECT_EQ(runPtzButton(cam, c.tag, false, 4), *c.release != 0);
        QStringList expected{QString::fromLatin1(c.press)};
        if (*c.release)
            expected << QString::fromLatin1(c.release);
        EXPECT_EQ(cam.calls, expected) << c.tag;
    }
    FakeCamera cam;
    EXPECT_FALSE(runPtzButton(cam, 0, true, 1));
    EXPECT_FALSE(runPtzButton(cam, 16, true, 1));
    EXPECT_TRUE(cam.calls.isEmpty());
}

TEST(PtzButtons, ServerCodesAndControllerBlocks) {
    struct Case {
        int tag;
        bool press;
        int code;
        QByteArray block;  // sub-channel 2, speed 5
    };
    const Case cases[] = {
        {2, true, 2, QByteArray("\x02\x02\x05", 3)},
        {2, false, 130, QByteArray("\x02\x09\x05", 3)},
        {9, true, 137, QByteArray("\x02\x09\x05", 3)},
        {9, false, 137, QByteArray("\x02\x09\x05", 3)},
        {13, true, 13, QByteArray("\x02\x0D\x05", 3)},
        {15, false, 143, QByteArray("\x02\x09\x05", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strmPtzCode(c.tag, c.press), c.code) << c.tag << c.press;
        EXPECT_EQ(gbPtzBlock(2, c.tag, c.press, 5), c.block) << c.tag << c.press;
    }
    EXPECT_FALSE(strmPtzCode(16, true));
    EXPECT_TRUE(gbPtzBlock(2, 0, true, 5).isEmpty());
}

TEST(PtzSpeed, SpeedsLandInTheTargetRange) {
    struct Case {
        int value, fromMin, fromMax, toMin, toMax, expected;
    };
    const Case cases[] = {
        {1, 1, 8, 1, 8, 1},    {8, 1, 8, 1, 8, 8},     {8, 1, 8, 1, 7, 7},
        {1, 1, 8, 0, 100, 0},  {8, 1, 8, 0, 100, 100}, {5, 1, 8, 1, 15, 9},
        {20, 1, 8, 1, 7, 7},   {-3, 1, 8, 1, 7, 1},    {4, 4, 4, 1, 7, 4},
        {3, 1, 8, 7, 1, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scaleSpeed(c.value, c.fromMin, c.fromMax, c.toMin, c.toMax), c.expected)
            << c.value << " " << c.toMin << ".." << c.toMax;
    // Joystick speeds: 0 is the camera's slowest; full deflection its fastest, never beyond.
    EXPECT_EQ(joystickSpeed(0, 1, 7), 1);
    EXPECT_EQ(joystickSpeed(0x3F, 1, 7), 7);
    EXPECT_EQ(joystickSpeed(0xFF, 1, 7), 7);
    EXPECT_EQ(joystickSpeed(32, 1, 7), 4);
    EXPECT_EQ(joystickSpeed(1, 1, 7), 1);
}

TEST(JoystickQueue, OnlyTheNewestActionRunsAtEachTickAndAnIdleQueueStops) {
    std::vector<JoystickAction> ran;
    JoystickQueue q([&](const JoystickAction& a) { ran.push_back(a); });
    EXPECT_FALSE(q.isTicking());
    q.post({1, 8, 10, false});
    q.post({1, 9, 20, false});
    EXPECT_TRUE(q.isTicking());
    q.tick();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0], (JoystickAction{1, 9, 20, false}));
    // Actions arriving faster than the ticks still run: posting does not hold the tick back.
    for (int i = 0; i < 5; ++i) {
        q.post({1, 10, i, false});
        q.tick();
    }
    EXPECT_EQ(ran.size(), 6u);
    EXPECT_TRUE(q.isTicking());
    q.tick();  // nothing waits: the timer stops
    EXPECT_FALSE(q.isTicking());
    EXPECT_EQ(ran.size(), 6u);
}

TEST(JoystickCamera, ActionsLogInOnceAndReuseThePlayer) {
    FakePluginList plugins;
    FakeCameraPlugin* hk = plugins.add(u"HKNetSDK");
    CameraLogin cam;
    cam.sdkName = QStringLiteral("HKNetSDK");
    cam.address = QStringLiteral("10.1.1.1");
    cam.port = QStringLiteral("8000");
    cam.userName = QStringLiteral("u");
    cam.password = QStringLiteral("p");
    cam.channel = 2;

    EXPECT_TRUE(runJoystickOnCamera(plugins, cam, {5, 8, 0x3F, false}).isEmpty());
    EXPECT_TRUE(runJoystickOnCamera(plugins, cam, {5, 8, 0, true}).isEmpty());
    EXPECT_TRUE(runJoystickOnCamera(plugins, cam, {5, 6, 0, false}).isEmpty());
    ASSERT_EQ(hk->playerCount(), 1);
    EXPECT_EQ(hk->camera(0)->calls, QStringList({"login", "ptzUp 7", "ptzStop", "zoomIn 1"}));
    EXPECT_EQ(hk->camera(0)->channel, 2);

    // A failed login leaves no player behind.
    CameraLogin other = cam;
    other.address = QStringLiteral("10.1.1.2");
    hk->nextFailsLogin = true;
    EXPECT_FALSE(runJoystickOnCamera(plugins, other, {5, 8, 1, false}).isEmpty());
    EXPECT_EQ(hk->playerCount(), 1);

    // Session 0 of "DHNetSDK" is no session.
    FakeCameraPlugin* dh = plugins.add(u"DHNetSDK");
    CameraLogin d = cam;
    d.sdkName = QStringLiteral("DHNetSDK");
    IxDevice* player = findOrCreatePlayer(plugins, d.sdkName, d.address, d.port);
    ASSERT_NE(player, nullptr);
    player->setLoginHandle(0);
    EXPECT_TRUE(runJoystickOnCamera(plugins, d, {5, 1, 0, false}).isEmpty());
    EXPECT_EQ(dh->camera(0)->calls, QStringList({"login", "irisClose 1"}));

    // Unknown plug-ins and profiles without one send nothing.
    CameraLogin none = cam;
    none.sdkName = QStringLiteral("Nope");
    EXPECT_FALSE(runJoystickOnCamera(plugins, none, {5, 8, 1, false}).isEmpty());
    none.sdkName.clear();
    EXPECT_FALSE(runJoystickOnCamera(plugins, none, {5, 8, 1, false}).isEmpty());
}

}  // namespace
}  // namespace vx::codecs::test
