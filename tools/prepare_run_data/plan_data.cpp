#include "plan_data.h"

#include "foundation/settings/device_paths.h"
#include "matrix_data.h"
#include "plans/plan_file.h"
#include "plans/plan_items.h"

#include <QDir>
#include <QFileInfo>

namespace vx::run {

namespace {

// Ctrl+F9 as stored shortcuts hold it.
constexpr int kRehearsalHotKey = 0x4000 | 0x78;
// The controller scene the plan recalls: far from the ids the scene dialog proposes first,
// so saving the first scenes with their plans leaves the sample alone.
constexpr int kRehearsalScene = 9;

}  // namespace

bool writeSamplePlans(const QString& deviceId) {
    setCurrentDeviceId(deviceId);
    const QString folder = getDeviceConfigPath();
    const QString file = plans::planFilePath(folder);
    setCurrentDeviceId(QString());
    if (QFileInfo::exists(file))
        return true;

    plans::ProjectGroup root;
    // Cycling shows within a rehearsal: 20 seconds on each plan.
    root.callInterval = 20 * plans::kOneSecond;
    auto& group = root.add<plans::ProjectGroup>();
    group.setCaption(QStringLiteral("演练"));

    auto& plan = group.add<plans::Project>();
    plan.setCaption(QStringLiteral("演练预案"));
    plan.callByCycle = true;
    plan.buttonIndex = 67;
    plan.hotKey = kRehearsalHotKey;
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
    wall.setCmds({boardCommand(0x05, 0x00)});

    auto& back = group.add<plans::Project>();
    back.setCaption(QStringLiteral("矩阵复位"));
    back.callByCycle = true;
    auto& reset = back.add<plans::ProjectMatrixItem>();
    reset.setComType(ComType::ctMatrixVga);
    reset.setCmds({QStringLiteral("1=1"), QStringLiteral("2=2")});

    return QDir().mkpath(folder) && plans::savePlanFile(root, file);
}

}  // namespace vx::run
