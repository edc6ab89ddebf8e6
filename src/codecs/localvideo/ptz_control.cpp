/*
 * Translates PTZ buttons and joystick codes into calls on a plug-in player, or into the codes and
 * bytes of other PTZ paths. Button tags and joystick codes number the same moves differently, so
 * each has its own row table, and runRow carries out a row of either. JoystickQueue thins out a
 * stream of joystick actions, and runJoystickOnCamera finds or creates a player, logs it in if
 * needed and sends one action.
 */
#include "codecs/localvideo/ptz_control.h"

#include "codecs/localvideo/local_players.h"
#include "foundation/plugins/plugin_interfaces.h"
#include "foundation/plugins/player_use.h"

#include <algorithm>
#include <cmath>

namespace vx::codecs {

// Maps a value linearly from one range to another and rounds to the nearest step. 32 from 1..63 to
// 1..8: the share is 31/62 = 0.5, 0.5 * 7 = 3.5 rounds to 4, and the result is 5.
int scaleSpeed(int value, int fromMin, int fromMax, int toMin, int toMax) {
    if (toMax < toMin)
        std::swap(toMin, toMax);
    // An empty source range would divide by zero below, so the value is only limited to the target
    // range.
    if (fromMax <= fromMin)
        return std::clamp(value, toMin, toMax);
    value = std::clamp(value, fromMin, fromMax);
    const double share = double(value - fromMin) / double(fromMax - fromMin);
    return std::clamp(toMin + int(std::lround(share * (toMax - toMin))), toMin, toMax);
}

int joystickSpeed(int pelcoSpeed, int minSpeed, int maxSpeed) {
    if (maxSpeed < minSpeed)
        std::swap(minSpeed, maxSpeed);
    // Zero or less gives the slowest speed rather than a stop; stopping is left to the release.
    if (pelcoSpeed <= 0)
        return minSpeed;
    return scaleSpeed(std::min(pelcoSpeed, kPelcoMaxSpeed), 1, kPelcoMaxSpeed, minSpeed, maxSpeed);
}

namespace {

using Move = std::int32_t (IxDevice::*)(std::int32_t, std::int32_t);

// A move and how to end it. A lensStop other than 0 is passed to stopLens: zoomOut ends with
// stopLens(2).
struct PtzRow {
    Move press;
    int lensStop;  // 0: the release stops pan and tilt
};

// Rows by button tag 1..15 (9, the stop button, has no press move).
const PtzRow kButtonRows[kPtzButtonCount] = {
    {&IxDevice::ptzUpLeft, 0},  {&IxDevice::ptzUp, 0},       {&IxDevice::ptzUpRight, 0},
    {&IxDevice::ptzLeft, 0},    {&IxDevice::ptzRight, 0},    {&IxDevice::ptzDownLeft, 0},
    {&IxDevice::ptzDown, 0},    {&IxDevice::ptzDownRight, 0}, {nullptr, 0},
    {&IxDevice::zoomOut, 2},    {&IxDevice::focusFar, 3},    {&IxDevice::irisClose, 6},
    {&IxDevice::zoomIn, 1},     {&IxDevice::focusNear, 4},   {&IxDevice::irisOpen, 5},
};

// Rows by joystick code 1..14.
const PtzRow kJoystickRows[14] = {
    {&IxDevice::irisClose, 6}, {&IxDevice::irisOpen, 5},     {&IxDevice::focusNear, 4},
    {&IxDevice::focusFar, 3},  {&IxDevice::zoomOut, 2},      {&IxDevice::zoomIn, 1},
    {&IxDevice::ptzDown, 0},   {&IxDevice::ptzUp, 0},        {&IxDevice::ptzLeft, 0},
    {&IxDevice::ptzRight, 0},  {&IxDevice::ptzDownLeft, 0},  {&IxDevice::ptzUpLeft, 0},
    {&IxDevice::ptzDownRight, 0}, {&IxDevice::ptzUpRight, 0},
};

// A press needs a row with a move. The stop button's row has none, so runPtzButton handles that
// tag before coming here.
void runRow(IxDevice& d, const PtzRow& row, bool press, int speed) {
    if (press)
        (d.*row.press)(speed, 0);
    else if (row.lensStop)
        d.stopLens(row.lensStop);
    else
        d.ptzStop();
}

}  // namespace

// True means the tag was known and a call was made; what the player answered is not looked at.
bool runPtzButton(IxDevice& device, int tag, bool press, int speed) {
    if (tag < 1 || tag > kPtzButtonCount)
        return false;
    if (tag == kPtzStopTag) {
        if (!press)
            return false;
        device.ptzStop();
        return true;
    }
    runRow(device, kButtonRows[tag - 1], press, speed);
    return true;
}

// Code 5, for example, is zoomOut when pressed and stopLens(2) when released.
bool runJoystickCode(IxDevice& device, int code, bool release, int speed) {
    if (code < 1 || code > 14)
        return false;
    runRow(device, kJoystickRows[code - 1], !release, speed);
    return true;
}

// A release is the tag plus 128: tag 2 gives 2 when pressed and 130 when released. The stop
// button, tag 9, gives 137 both ways.
std::optional<int> strmPtzCode(int tag, bool press) {
    if (tag < 1 || tag > kPtzButtonCount)
        return std::nullopt;
    if (!press)
        return tag + 128;
    return tag == kPtzStopTag ? kPtzStopTag + 128 : tag;
}

// Three bytes: the channel's low byte, the tag (the stop tag on release) and the speed limited to
// 0..255. An unknown tag gives an empty block.
QByteArray gbPtzBlock(int subChannel, int tag, bool press, int speed) {
    if (tag < 1 || tag > kPtzButtonCount)
        return {};
    QByteArray b(3, '\0');
    b[0] = char(subChannel & 0xFF);
    b[1] = char(press ? tag : kPtzStopTag);
    b[2] = char(std::clamp(speed, 0, 255));
    return b;
}

JoystickQueue::JoystickQueue(std::function<void(const JoystickAction&)> run, QObject* parent)
    : QObject(parent), run_(std::move(run)) {
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &JoystickQueue::tick);
}

// Only the newest action waits: three posts between two ticks lead to one run, with the last of
// them.
void JoystickQueue::post(const JoystickAction& action) {
    pending_ = action;
    // A running timer is left alone: restarting it on every action would hold a steady
    // stream of actions back for ever.
    if (!timer_.isActive())
        timer_.start();
}

void JoystickQueue::tick() {
    // The timer stops only after a tick with nothing to do, so an action posted right after a run
    // still waits for the next tick.
    if (!pending_) {
        timer_.stop();
        return;
    }
    // Taken out before the call, so an action posted from within run_ stays for the next tick.
    const JoystickAction action = *pending_;
    pending_.reset();
    if (run_)
        run_(action);
}

IxDevice* findOrCreatePlayer(IxPluginsSrv& plugins, const QString& sdkName,
                             const QString& address, const QString& port) {
    const std::u16string name = toWide(sdkName);
    IxPlugin* plugin = plugins.findPlugin(name.c_str());
    if (!plugin)
        return nullptr;
    for (int i = 0; i < plugin->playerCount(); ++i) {
        IxDevice* d = plugin->getPlayer(i);
        if (d && fromWide(d->getIP()) == address && fromWide(d->getPort()) == port)
            return d;
    }
    if (!plugin->isInitialized())
        plugin->initialize();
    IxDevice* d = plugin->createPlayer();
    if (!d)
        return nullptr;
    const std::u16string ip = toWide(address), p = toWide(port);
    // Marks the new player as not logged in, which makes runJoystickOnCamera log it in.
    d->setLoginHandle(-1);
    d->setIP(ip.c_str());
    d->setPort(p.c_str());
    return d;
}

// An empty result means the action was passed on; otherwise the text says why not.
QString runJoystickOnCamera(IxPluginsSrv& plugins, const CameraLogin& camera,
                            const JoystickAction& action) {
    if (camera.sdkName.isEmpty())
        return QStringLiteral("no plug-in");
    IxDevice* d = findOrCreatePlayer(plugins, camera.sdkName, camera.address, camera.port);
    if (!d)
        return QStringLiteral("plug-in %1 is not loaded").arg(camera.sdkName);
    int handle = d->getLoginHandle();
    // A handle of 0 counts as logged out for DHNetSDK only; with other plug-ins only negative
    // handles do.
    if (handle < 0 || (handle == 0 && camera.sdkName == QLatin1String("DHNetSDK"))) {
        const std::u16string user = toWide(camera.userName), pass = toWide(camera.password),
                             port = toWide(camera.port), ip = toWide(camera.address);
        d->setUserName(user.c_str());
        d->setPassword(pass.c_str());
        d->setPort(port.c_str());
        d->setIP(ip.c_str());
        d->setChannel(camera.channel);
        handle = d->login();
    }
    if (handle < 0) {
        const std::u16string name = toWide(camera.sdkName);
        // The player is handed over for removal here, so `d` must not be used after this.
        if (IxPlugin* plugin = plugins.findPlugin(name.c_str()))
            removePlayerWhenFree(plugin, d);
        return QStringLiteral("login to %1 failed").arg(camera.address);
    }
    const int speed = joystickSpeed(action.speed, d->getMinSpeed(), d->getMaxSpeed());
    if (!runJoystickCode(*d, action.code, action.release, speed))
        return QStringLiteral("unknown action %1").arg(action.code);
    return {};
}

}  // namespace vx::codecs
