/*
 * Brings the controller's wall configuration into the settings, the controller info and the
 * canvases. applyDeviceConfig reloads the stored options, takes a snapshot with ask(), lets
 * readWallConfig run as a device job on that snapshot, and hands the answers to apply(). The job
 * works on plain values only, so it touches neither settings nor canvases. Both sides walk the
 * valid groups in ascending order, and apply() relies on this to match answers to groups. When
 * nothing is read, apply() runs on an empty result and the stored options stand.
 */
#include "main/connection/wall_readback.h"

#include "foundation/device/device_jobs.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/wall_appearance_commands.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/ini_setting.h"
#include "main/connection/connection_host.h"
#include "main/connection/connection_options.h"
#include "main/connection/controller_info.h"
#include "main/connection/wall_groups.h"
#include "main/connection/wall_setup_rules.h"
#include "wall/wnd_mgr.h"

#include <QObject>

namespace vx {

WallConfigRead readWallConfig(ControllerChannel& ch, const WallConfigAsk& ask) {
    WallLayoutCommands layout(ch);
    WallConfigRead out;
    // The mode one group reports is passed into the next group's read, so the grid groups follow
    // one output channel mode. A failed read leaves it as it was.
    int mode = ask.outputChannelMode;
    bool first = true;
    for (const WallConfigAsk::Group& g : ask.groups) {
        WallConfigRead::Group read;
        read.group = g.group;
        // Set only for a list that was read successfully but is incomplete: a v3 of 4 needs 5
        // lines, so 4 lines are short. A failed screen read does not set it, and the following
        // groups are still read.
        bool shortList = false;
        if (ask.yxMode) {
            read.yxCombination = g.yxCombination;
            read.yxResult = layout.readYxCombination(g.deviceGroup, read.yxCombination);
            if (read.yxResult >= 0 && read.yxCombination.v3 > 0) {
                read.screensRead = true;
                read.screensResult = layout.readYxScreens(g.deviceGroup, read.screenLines);
                // Every screen line and the closing line: a shorter list ends the read.
                shortList = read.screensResult == 0 &&
                            read.screenLines.size() < read.yxCombination.v3 + 1;
            }
        } else {
            read.combination = g.combination;
            read.combination.mode = mode;
            read.combinationResult = layout.readCombination(g.deviceGroup, read.combination);
            if (read.combinationResult >= 0)
                mode = read.combination.mode;
        }
        // Stored before the early return, so that apply() meets the short list too and reports
        // false.
        out.groups.push_back(std::move(read));
        if (shortList)
            return out;
        // The rotation is asked once, after the first group. If that group's list is short, the
        // function has already returned and rotationRead stays false, which leaves the stored
        // rotation alone.
        if (first) {
            out.rotationRead = true;
            out.rotation = ask.rotation;
            out.rotationResult = WallAppearanceCommands(ch).readRotation(out.rotation);
        }
        first = false;
    }
    return out;
}

WallReadback::WallReadback(DeviceMagr& magr, ConnectionHost& host, const ConnectionOptions& options,
                           ControllerInfo& info)
    : magr_(magr), host_(host), options_(options), info_(info) {}

// The permit is built anew on each call, so a changed user mask or hide setting counts from the
// next call on.
bool WallReadback::isGroupValid(int group) const {
    return vx::isGroupValid(group, info_, groupPermitFor(group, options_, host_.userGroupMask()));
}

int WallReadback::deviceGroupNo(int group) const {
    return vx::deviceGroupNo(group, info_.hasGroups);
}

bool WallReadback::reads() const {
    return !options_.channelVersion && !magr_.offlineMode();
}

WallConfigAsk WallReadback::ask() const {
    WallConfigAsk a;
    a.yxMode = info_.yxMode;
    a.outputChannelMode = info_.outputChannelMode;
    a.rotation = getIniSetting().scrRotate;
    for (int g = 0; g < kWallGroupCount; ++g) {
        if (!isGroupValid(g))
            continue;
        const WallGroupGeometry& geo = info_.groups[size_t(g)];
        a.groups.push_back({g, deviceGroupNo(g), geo.combination, geo.yxCombination});
    }
    return a;
}

void WallReadback::applyDeviceConfig(QObject* receiver, std::function<void(bool)> done) {
    IniSetting& s = getIniSetting();
    // Must come before ask(), which takes the rotation to send from these options.
    s.readWallOptions(host_.mainConfig());
    host_.wallOptionsRead();
    info_.screenRotation = s.scrRotate;
    if (!reads()) {
        const bool applied = apply(WallConfigRead());
        if (done)
            done(applied);
        return;
    }
    // The completion runs while the receiver (which keeps all of these) exists.
    DeviceMagr* magr = &magr_;
    ConnectionHost* host = &host_;
    const ConnectionOptions* options = &options_;
    ControllerInfo* info = &info_;
    // ask() is evaluated here, on the calling thread, while the lambda is being created; the job
    // gets the finished copy.
    magr_.jobs().run([a = ask()](ControllerChannel& ch) { return readWallConfig(ch, a); },
                     [magr, host, options, info, done = std::move(done)](WallConfigRead read) {
                         // A new WallReadback is built from the captured pointers instead of
                         // capturing this, so the object that started the read need not live until
                         // the answer comes.
                         const bool applied =
                             WallReadback(*magr, *host, *options, *info).apply(read);
                         if (done)
                             done(applied);
                     },
                     receiver);
}

bool WallReadback::apply(const WallConfigRead& read) {
    IniSetting& s = getIniSetting();
    // Asked again because the console may have gone offline while the job ran; the answers are
    // then left unused and the stored geometry stands.
    const bool reading = reads();
    bool first = true;
    size_t next = 0;  // the next group read from the controller
    for (int g = 0; g < kWallGroupCount; ++g) {
        if (!isGroupValid(g))
            continue;
        const size_t i = size_t(g);
        WallGroupGeometry& geo = info_.groups[i];
        // The stored geometry goes in first as the fallback. A usable answer overwrites it further
        // down.
        geo.rows = s.scrLine[i];
        geo.columns = s.scrColumn[i];
        geo.subRows = s.scrSubLine[i];
        geo.subColumns = s.scrSubColumn[i];
        geo.screenWidth = s.scrWidth[i];
        geo.screenHeight = s.scrHeight[i];
        geo.edgeX = s.scrEdgeX[i];
        geo.edgeY = s.scrEdgeY[i];

        WndMgr* canvas = host_.canvas(g);
        if (canvas) {
            canvas->setSmallScrVisible(s.smallScrVisible);
            if (EncryptIniFile* data = host_.deviceData())
                canvas->loadSmallScrs(data->ini());
        }

        if (reading) {
            // Answers are matched by position and group number. With groups 0 and 2 asked, entry 0
            // goes to group 0 and entry 1 to group 2. A group that does not match the next entry
            // keeps its stored geometry and leaves next where it is.
            const WallConfigRead::Group* r = nullptr;
            if (next < read.groups.size() && read.groups[next].group == g)
                r = &read.groups[next++];
            if (r) {
                if (info_.yxMode) {
                    // Leaves at once on a short list: groups handled earlier keep their new setup,
                    // while this one gets no canvas setup and the second wallOptionsRead() is not
                    // reached.
                    if (!applyLedWall(*r, geo, canvas))
                        return false;
                } else {
                    applyGridCombination(*r, geo, s);
                }
            }
            // The rotation must be settled before setupCanvas, which reads info_.screenRotation
            // for this group and the later ones.
            if (first)
                applyRotation(read, s);
        }

        if (canvas)
            setupCanvas(g, geo, *canvas, s);
        host_.loadCellTitles(g);
        if (canvas)
            canvas->fitAll();
        host_.setupLargeControls(g);
        if (first)
            host_.loadSceneList(g);
        first = false;
    }
    // The controller's geometry was stored above: the exported link takes it now.
    if (reading)
        host_.wallOptionsRead();
    host_.updateGroupTabs();
    return true;
}

bool WallReadback::applyLedWall(const WallConfigRead::Group& read, WallGroupGeometry& geo,
                                WndMgr* canvas) {
    // True means that apply() may go on, not that something was stored: a failed read or a
    // combination without LED screens also ends in true.
    if (read.yxResult < 0)
        return true;
    // Stored before the screen list is checked, so the sub rows, sub columns and LED count are
    // already the controller's even when the list turns out short. Only the canvas's LED screens
    // are left as they were.
    const YxCombination& yx = read.yxCombination;
    geo.yxCombination = yx;
    geo.subRows = yx.v1;
    geo.subColumns = yx.v2;
    geo.ledCount = yx.v3;
    if (geo.ledCount <= 0 || !read.screensRead || read.screensResult != 0)
        return true;
    const QStringList& lines = read.screenLines;
    // Every screen line and the closing line: a shorter list leaves the walls as they are.
    if (lines.size() < geo.ledCount + 1)
        return false;
    if (!canvas)
        return true;
    canvas->clearLEDScreens();
    // The bound leaves out the closing line: of 5 lines, 0 to 3 are parsed. A line that gives no
    // values is skipped without ending the loop.
    for (qsizetype n = 0; n + 1 < lines.size(); ++n) {
        const std::optional<LedScreenValues> v = ledScreenFromLine(lines[n]);
        if (!v)
            continue;
        LEDScreen* led = canvas->addLEDScreen();
        led->number = v->number;
        led->ownerValue1 = v->ownerValue1;
        led->ownerValue2 = v->ownerValue2;
        led->width = v->width;
        led->height = v->height;
        led->x = v->x;
        led->y = v->y;
    }
    canvas->sortLEDScreens();
    return true;
}

void WallReadback::applyGridCombination(const WallConfigRead::Group& read, WallGroupGeometry& geo,
                                        IniSetting& s) {
    if (read.combinationResult < 0)
        return;
    const Combination& c = read.combination;
    // The combination and its mode are kept even when the row or column count below is not usable;
    // the next ask() starts from both.
    geo.combination = c;
    info_.outputChannelMode = c.mode;
    if (c.scrLine <= 0 || c.scrColumn <= 0)
        return;  // the stored geometry stays
    const size_t i = size_t(read.group);
    geo.rows = c.scrLine;
    geo.columns = c.scrColumn;
    geo.subRows = c.scrSubLine;
    geo.subColumns = c.scrSubColumn;
    geo.screenWidth = c.timing.deLength;
    geo.screenHeight = c.timing.deHeight;
    geo.edgeX = c.timing.edgeX;
    geo.edgeY = c.timing.edgeY;
    s.scrLine[i] = quint8(geo.rows);
    s.scrColumn[i] = quint8(geo.columns);
    s.scrSubLine[i] = quint8(geo.subRows);
    s.scrSubColumn[i] = quint8(geo.subColumns);
    s.scrEdgeX[i] = geo.edgeX;
    s.scrEdgeY[i] = geo.edgeY;
    s.scrWidth[i] = geo.screenWidth;
    s.scrHeight[i] = geo.screenHeight;
    // applyDeviceConfig reloads the options from this same configuration, so without the write the
    // next run would start from the old geometry.
    s.writeWallOptions(host_.mainConfig());
}

void WallReadback::applyRotation(const WallConfigRead& read, IniSetting& s) {
    if (!read.rotationRead)
        return;
    // A result of 0 takes the controller's value, and -2, the code for an unsupported function,
    // means no rotation. On other codes the stored rotation stays.
    if (read.rotationResult == 0) {
        s.scrRotate = quint8(read.rotation);
        info_.screenRotation = s.scrRotate;
    } else if (read.rotationResult == -2) {
        s.scrRotate = 0;
        info_.screenRotation = 0;
    }
    s.writeWallOptions(host_.mainConfig());
}

void WallReadback::setupCanvas(int group, const WallGroupGeometry& geo, WndMgr& canvas,
                               const IniSetting& s) {
    // An LED wall is shaped by its sub rows and sub columns alone; rotation, edges and display
    // options count only for a grid.
    if (info_.yxMode) {
        canvas.setupLEDWall(geo.subRows, geo.subColumns);
        return;
    }
    const size_t i = size_t(group);
    WallDisplayOptions display;
    display.useLogicScreenSize = s.useLogicScreenSize[i];
    display.fullWidth = s.fullWidth[i];
    display.fullHeight = s.fullHeight[i];
    display.fullMode = s.fullMode[i];
    display.bottomMonitor = s.bottomMonitor;
    display.bottomMonitorCount = s.bottomMonitorCount;
    canvas.setupWall(wallSetupFor(geo, info_.screenRotation, display));
}

}  // namespace vx
