// Feeds arbitrary bytes to the readers of the scene files: a scene layout file read onto a
// wall canvas (a grid wall and an LED wall) and turned into controller window commands, the
// scenes' part of the device data "Config.ini" (name lists, list attributes, window
// attributes, matrix routes and network sources, recalled through devices that are all
// ready), and the texts a data sync leaves (scene names, display-wall links). The input holds
// the layout file, the device data and the sync text in that order, parted by lines
// "--8<--". Any crash, address fault or signed integer overflow ends the run.

#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/ini_file.h"
#include "foundation/ini/xor_ini_file.h"
#include "foundation/settings/large_config.h"
#include "fuzz_support.h"
#include "scenes/scene_attrs.h"
#include "scenes/scene_files.h"
#include "scenes/scene_list.h"
#include "scenes/scene_store.h"
#include "scenes/sync_text_import.h"
#include "wall/wnd_mgr.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdint>

namespace {

using namespace vx;

// Every matrix ready and every source known: recalls read all they find.
class ReadyDevices final : public SceneRouteDevices {
public:
    bool useCustomInputSrc() const override { return true; }
    std::vector<SceneRoute> routesOnWall(SceneMatrixKind, int) override { return {}; }
    std::vector<SceneNetSource> netSourcesOnWall(int) override { return {}; }
    bool matrixReady(SceneMatrixKind) const override { return true; }
    int portStart(SceneMatrixKind) const override { return 1; }
    int maxSwitchesPerCommand(SceneMatrixKind) const override { return 8; }
    void switchRoute(SceneMatrixKind, const SceneRoute&) override {}
    void setMatrixStatus(SceneMatrixKind, const SceneRoute&) override {}
    void switchRoutes(SceneMatrixKind, const std::vector<SceneRoute>& routes, int first,
                      int last) override {
        for (int i = first; i <= last; ++i)
            (void)routes.at(size_t(i));
    }
    bool switchNetSource(const SceneNetSource&) override { return true; }
};

void readLayout(const IniFile& layout, bool ledWall) {
    WndMgr canvas;
    if (ledWall)
        canvas.setupLEDWall(2, 2);
    SceneLayoutFiles::readSceneData(canvas, layout);
    // Written back as the console saves a scene.
    IniFile again;
    SceneLayoutFiles::writeSceneData(canvas, again);
}

void readDeviceData(const EncryptIniFile& ini) {
    for (int group = 0; group < 4; ++group) {
        scene::readNamesSection(ini, scene::namesSection(group));
        scene::readNamesSection(ini, scene::channelModeNamesSection(group));
        for (const int id : {0, 1, 2, 255}) {
            scene::readListAttrs(ini, group, id);
            WndMgr canvas;
            scene::loadWindowAttrs(ini, group, id, canvas);
            ReadyDevices devices;
            scene::recallMatrixRoutes(ini, group, id, devices);
            scene::recallNetSources(ini, group, id, devices);
        }
    }
    for (const QString& section : ini.ini().sections()) {
        scene::groupOfPrefix(section);
        for (const QString& key : ini.ini().keys(section))
            scene::parseRoutes(ini.readString(section, key));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    vx::fuzz::startWidgetApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArrayList parts = vx::fuzz::splitParts(input, 3);

    IniFile layout;
    layout.setBytes(parts[0]);
    readLayout(layout, false);
    readLayout(layout, true);
    decodeXorIni(parts[0]);
    static const QTemporaryDir dir;
    if (dir.isValid()) {
        const QString file = QDir(dir.path()).filePath(QStringLiteral("0.1.dat"));
        if (writeXorIniFile(layout, file))
            SceneLayoutFiles::sceneFileToCmdList(file);
    }

    EncryptIniFile deviceData(QString(), false);
    if (deviceData.loadFromStream(parts[1]))
        readDeviceData(deviceData);

    const QStringList lines = IniFile::decodeText(parts[2]).split(u'\n');
    EncryptIniFile synced(QString(), false);
    scene::importSyncSceneNames(synced, lines, 4);
    for (const auto& [key, value] : scene::syncKeyValues(lines)) {
        sceneIdOfLine(key);
        LargeConfig link;
        scene::applyLargeLink(link, value, key.startsWith(u'm'));
    }
    return 0;
}
