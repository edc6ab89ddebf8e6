/*
 * Stores and recalls the parts of a scene kept in its ini section: window attributes, matrix
 * routes and net sources. Window attributes are inverted on the way: the file holds one id list
 * per attribute value, and loading looks each id up on the canvas, so the canvas must already hold
 * the scene's windows. Routes and sources are read from and sent to SceneRouteDevices, and both
 * recall functions first ask routesApply. Malformed list entries are skipped one by one, so one
 * bad entry does not lose the rest.
 */
#include "scenes/scene_attrs.h"

#include "foundation/delphi/comma_text.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "scenes/scene_store.h"
#include "wall/wnd_mgr.h"

namespace vx {

QString sceneMatrixKey(SceneMatrixKind kind) {
    // Indexed by the enum's value, so the order here must stay that of SceneMatrixKind.
    static const char* const names[] = {"VGA",  "VGA2", "Video", "Video2", "DVI",
                                        "DVI2", "HDMI", "HDMI2", "SDI",    "SDI2"};
    return QStringLiteral("Matrix_") + QString::fromLatin1(names[int(kind)]);
}

namespace scene {

namespace {

// Lists ids in canvas order. No match gives an empty list, which the callers still write, so an
// older list does not survive a save.
QString idList(const WndMgr& canvas, const std::function<bool(const WndObj&)>& take) {
    QStringList ids;
    for (int i = 0; i < canvas.getWndCount(); ++i) {
        const WndObj* w = canvas.getWnd(i);
        if (take(*w))
            ids << QString::number(w->wndId);
    }
    return joinCommaText(ids);
}

std::vector<WndObj*> windowsOf(const EncryptIniFile& ini, const QString& s, const QString& key,
                               const WndMgr& canvas) {
    std::vector<WndObj*> out;
    for (const QString& t : splitCommaText(ini.readString(s, key))) {
        bool ok = false;
        const int id = t.trimmed().toInt(&ok);
        if (!ok)
            continue;
        // An id whose window is no longer on the canvas is dropped.
        if (WndObj* w = canvas.findWnd(id))
            out.push_back(w);
    }
    return out;
}

}  // namespace

void saveWindowAttrs(EncryptIniFile& ini, int group, int id, const WndMgr& canvas) {
    const QString s = sceneSection(group, id);
    ini.writeString(s, QStringLiteral("LockWindows"),
                    idList(canvas, [](const WndObj& w) { return w.locked; }));
    for (int g = 1; g <= 4; ++g) {
        ini.writeString(s, QStringLiteral("Group") + QString::number(g),
                        idList(canvas, [g](const WndObj& w) { return w.wndGroup == g; }));
    }
    // Ratio 0 gets a list of its own, unlike group 0: loading resets locks and groups but leaves
    // the ratio of an unlisted window as it was.
    for (int r = 0; r <= 4; ++r) {
        ini.writeString(s, QStringLiteral("WindowRatios") + QString::number(r),
                        idList(canvas, [r](const WndObj& w) { return w.ratio == r; }));
    }
}

void loadWindowAttrs(const EncryptIniFile& ini, int group, int id, WndMgr& canvas) {
    const QString s = sceneSection(group, id);
    for (int i = 0; i < canvas.getWndCount(); ++i) {
        canvas.getWnd(i)->locked = false;
        canvas.getWnd(i)->wndGroup = 0;
    }
    for (WndObj* w : windowsOf(ini, s, QStringLiteral("LockWindows"), canvas))
        w->locked = true;
    for (int g = 1; g <= 4; ++g) {
        for (WndObj* w : windowsOf(ini, s, QStringLiteral("Group") + QString::number(g), canvas))
            w->wndGroup = std::uint8_t(g);
    }
    for (int r = 0; r <= 4; ++r) {
        for (WndObj* w :
             windowsOf(ini, s, QStringLiteral("WindowRatios") + QString::number(r), canvas))
            w->ratio = std::uint8_t(r);
    }
    // Windows of one group share one lock state, that of the group's first window in canvas order.
    // If windows 3 and 5 form group 1 and only 5 is in "LockWindows", both end up unlocked.
    for (int g = 1; g <= 4; ++g) {
        const WndObj* first = nullptr;
        for (int i = 0; i < canvas.getWndCount(); ++i) {
            WndObj* w = canvas.getWnd(i);
            if (w->wndGroup != g)
                continue;
            if (!first)
                first = w;
            else
                w->locked = first->locked;
        }
    }
}

QString formatRoutes(const std::vector<SceneRoute>& routes) {
    QStringList pairs;
    for (const SceneRoute& r : routes)
        pairs << QStringLiteral("%1=%2").arg(r.input).arg(r.output);
    return joinCommaText(pairs);
}

std::vector<SceneRoute> parseRoutes(const QString& text) {
    std::vector<SceneRoute> out;
    for (const QString& pair : splitCommaText(text)) {
        bool okIn = false;
        bool okOut = false;
        const int in = nameOf(pair).trimmed().toInt(&okIn);
        const int out2 = valueOf(pair).trimmed().toInt(&okOut);
        // "1=2,x=3,5" gives the single route 1 to 2.
        if (okIn && okOut && pair.contains(u'='))
            out.push_back({in, out2});
    }
    return out;
}

void saveMatrixRoutes(EncryptIniFile& ini, int group, int id, SceneRouteDevices& devices) {
    // Section 0 belongs to the current wall and holds window attributes only, so ids below 1 store
    // no routes.
    if (id <= 0)
        return;
    const QString s = sceneSection(group, id);
    for (SceneMatrixKind kind : kSceneMatrixWriteOrder)
        ini.writeString(s, sceneMatrixKey(kind), formatRoutes(devices.routesOnWall(kind, group)));
}

bool routesApply(const EncryptIniFile& ini, int id, const SceneRouteDevices& devices) {
    return id > 0 && devices.useCustomInputSrc() &&
           ini.readBool(QStringLiteral("InputSrc"), QStringLiteral("UseMatrixScene"), true);
}

void recallMatrixRoutes(const EncryptIniFile& ini, int group, int id, SceneRouteDevices& devices) {
    if (!routesApply(ini, id, devices))
        return;
    const QString s = sceneSection(group, id);
    for (SceneMatrixKind kind : kSceneMatrixRecallOrder) {
        const QString text = ini.readString(s, sceneMatrixKey(kind));
        if (text.isEmpty() || !devices.matrixReady(kind))
            continue;
        std::vector<SceneRoute> routes = parseRoutes(text);
        // Stored inputs count from the kind's port start: with a start of 16, "3=5" switches input
        // 19 to output 5.
        for (SceneRoute& r : routes)
            r.input += devices.portStart(kind);
        const int max = devices.maxSwitchesPerCommand(kind);
        // A driver that takes fewer than two switches per command gets its routes singly.
        if (max < 2) {
            for (const SceneRoute& r : routes) {
                if (r.input > 0 && r.output > 0)
                    devices.switchRoute(kind, r);
            }
            continue;
        }
        for (const SceneRoute& r : routes)
            devices.setMatrixStatus(kind, r);
        // Inclusive blocks of at most `max` routes: 20 routes with max 8 go out as 0..7, 8..15 and
        // 16..19.
        for (int first = 0; first < int(routes.size()); first += max) {
            const int last = std::min(int(routes.size()), first + max) - 1;
            devices.switchRoutes(kind, routes, first, last);
        }
    }
}

void saveNetSources(EncryptIniFile& ini, int group, int id, SceneRouteDevices& devices) {
    if (id <= 0)
        return;
    QStringList pairs;
    // Channel 3 with sub-channel 2 is stored as 515. The channel must stay below 256 for
    // recallNetSources to split the number again.
    for (const SceneNetSource& n : devices.netSourcesOnWall(group))
        pairs << QStringLiteral("%1=%2").arg(n.sourceId).arg(n.channel + 256 * n.subChannel);
    ini.writeString(sceneSection(group, id), QStringLiteral("NET"), joinCommaText(pairs));
}

void recallNetSources(const EncryptIniFile& ini, int group, int id, SceneRouteDevices& devices) {
    if (!routesApply(ini, id, devices))
        return;
    for (const QString& pair :
         splitCommaText(ini.readString(sceneSection(group, id), QStringLiteral("NET")))) {
        bool ok = false;
        const int packed = valueOf(pair).trimmed().toInt(&ok);
        if (!ok || packed <= 0 || !pair.contains(u'='))
            continue;
        devices.switchNetSource({nameOf(pair), packed % 256, packed / 256});
    }
}

}  // namespace scene
}  // namespace vx
