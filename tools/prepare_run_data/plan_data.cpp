/*
 * Builds a small plan tree in memory and saves it as the controller's plan file, then draws a
 * floor plan and places buttons on it that start those plans. The map step reads the plan file
 * back to obtain the plans' ids, so the plans have to be written first. The two steps agree on the
 * plans through their captions, while the saved buttons refer to them by id. A file already in the
 * device folder ends either step with success and stays untouched.
 */
#include "plan_data.h"

#include "foundation/settings/device_paths.h"
#include "maps/picture_map.h"
#include "matrix_data.h"
#include "plans/plan_file.h"
#include "plans/plan_items.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace vx::run {

namespace {

// Ctrl+F9 as stored shortcuts hold it.
constexpr int kRehearsalHotKey = 0x4000 | 0x78;
// The controller scene the plan recalls: far from the ids the scene dialog proposes first,
// so saving the first scenes with their plans leaves the sample alone.
constexpr int kRehearsalScene = 9;

}  // namespace

// Builds the tree from the root down: add returns a reference to the new child, which is then
// filled in place, and nothing reaches the disk until the whole tree is saved at the end.
bool writeSamplePlans(const QString& deviceId) {
    setCurrentDeviceId(deviceId);
    const QString folder = getDeviceConfigPath();
    const QString file = plans::planFilePath(folder);
    // Both paths are already computed, so the device selection can be cleared before the early
    // return below.
    setCurrentDeviceId(QString());
    if (QFileInfo::exists(file))
        return true;

    plans::ProjectGroup root;
    // Cycling shows within a rehearsal: 20 seconds on each plan.
    root.callInterval = 20 * plans::kOneSecond;
    auto& group = root.add<plans::ProjectGroup>();
    group.setCaption(QStringLiteral("演练"));

    auto& plan = group.add<plans::Project>();
    // writeSampleMap looks up this caption and that of the second plan letter for letter; a
    // caption changed only here loses its button on the map.
    plan.setCaption(QStringLiteral("演练预案"));
    plan.callByCycle = true;
    plan.buttonIndex = 67;
    plan.hotKey = kRehearsalHotKey;
    // The items are added in the order scene, window, matrix routes, decoder source, wall
    // adjustment.
    auto& scene = plan.add<plans::ProjectCtrlItem>();
    scene.setSceneId(kRehearsalScene);
    scene.setMonId(0);
    auto& window = plan.add<plans::ProjectCustomItem>();
    window.setCaption(QStringLiteral("开窗：输入3"));
    window.setComType(ComType::ctCtrl);
    window.setCmds({QStringLiteral("#<open,9,3,0,0,0,960,540>")});
    auto& routes = plan.add<plans::ProjectMatrixItem>();
    routes.setComType(ComType::ctMatrixVga);
    routes.setCmds({QStringLiteral("3=1"), QStringLiteral("5=2")});
    auto& source = plan.add<plans::ProjectDecoderItem>();
    source.setCmds({QStringLiteral("{00000000-0000-4000-8000-000000000002},9,0")});
    auto& wall = plan.add<plans::ProjectCustomItem>();
    wall.setCaption(QStringLiteral("大屏自动调整"));
    wall.setComType(ComType::ctLargeScr);
    // The same frame as the first line of the adjustment button that writeCustomCommands stores.
    wall.setCmds({boardCommand(0x05, 0x00)});

    auto& back = group.add<plans::Project>();
    back.setCaption(QStringLiteral("矩阵复位"));
    back.callByCycle = true;
    auto& reset = back.add<plans::ProjectMatrixItem>();
    reset.setComType(ComType::ctMatrixVga);
    reset.setCmds({QStringLiteral("1=1"), QStringLiteral("2=2")});

    // The folder has to exist before the file is saved; if it cannot be created, the save is not
    // tried.
    return QDir().mkpath(folder) && plans::savePlanFile(root, file);
}

namespace {

// A floor plan of two rooms and a corridor, as a PNG file's bytes.
QByteArray floorPlan() {
    QImage image(960, 600, QImage::Format_RGB32);
    image.fill(QColor(246, 244, 236));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 70), 6));
    p.drawRect(40, 40, 520, 400);   // hall
    p.drawRect(600, 40, 320, 260);  // control room
    p.drawRect(40, 480, 880, 80);   // corridor
    p.setPen(QPen(QColor(150, 160, 170), 2, Qt::DashLine));
    // Draws eight dashed lines, at x = 80, 140 and so on to 500; the next, 560, would lie on the
    // hall's right wall.
    for (int x = 80; x < 540; x += 60)
        p.drawLine(x, 70, x, 420);
    // The brush is set only now because a painter starts without one, which left the rooms above
    // as bare outlines. Drawn last, the bar also covers the tops of the dashed lines it crosses.
    p.setBrush(QColor(90, 140, 200));
    p.setPen(Qt::NoPen);
    p.drawRect(120, 60, 360, 16);  // the wall of screens
    // Painting has to end before the image is encoded below.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

bool writeSampleMap(const QString& deviceId) {
    setCurrentDeviceId(deviceId);
    const QString folder = getDeviceConfigPath();
    setCurrentDeviceId(QString());
    const QString file = maps::mapFileName(folder);
    if (QFileInfo::exists(file))
        return true;
    plans::ProjectGroup root;
    // Without a readable plan file there are no ids to link to, so nothing is written and a later
    // call can still create the map.
    if (plans::loadPlanFile(root, plans::planFilePath(folder)) != plans::PlanFileStatus::Loaded)
        return false;
    maps::MapMgr map;
    map.picture = Picture(Picture::Kind::Png, floorPlan());
    struct Place {
        const char16_t* caption;
        int x, y;
    };
    // Both positions lie inside rooms drawn by floorPlan: 220, 220 in the hall and 680, 150 in the
    // control room. Moving a room there means moving its button here.
    for (const Place& place : {Place{u"演练预案", 220, 220}, Place{u"矩阵复位", 680, 150}}) {
        for (const auto& groupItem : root.items()) {
            // Only plans inside a group are searched; a plan directly under the root gets no
            // button.
            if (!groupItem->isGroup())
                continue;
            for (const auto& item : static_cast<const plans::Project&>(*groupItem).items()) {
                // A caption without a match adds no button and the map is still saved; two plans
                // with the same caption would each get one, at the same spot.
                if (!item->isPlan() || item->caption() != QString::fromUtf16(place.caption))
                    continue;
                maps::MapItem& button = map.maps.add();
                button.project = item->guid();
                button.x = place.x;
                button.y = place.y;
                button.width = 120;
                button.height = 36;
            }
        }
    }
    return map.saveToFile(file);
}

}  // namespace vx::run
