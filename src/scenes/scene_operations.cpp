#include "scenes/scene_operations.h"

#include "foundation/app/debug_log.h"
#include "foundation/delphi/format_text.h"
#include "foundation/device/controller_channel.h"
#include "foundation/device/scene_commands.h"
#include "foundation/device/window_commands.h"
#include "foundation/device/window_lines.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/ini_file.h"
#include "foundation/ini/xor_ini_file.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "foundation/util/file_helpers.h"
#include "wall/read_back_windows.h"
#include "wall/wnd_mgr.h"

#include <QFile>

namespace vx {
namespace {

constexpr RegisteredText kSceneOperationTexts[] = {
    {"SSceneNotHeld", u"控制器中没有场景 %d，没有调用。"},
    {"SSceneSaveFailed", u"保存%s失败，请检查通讯设置与连接！"},
    {"SSceneListYes", u"是"},
};

QString sceneOperationText(const char* name) {
    static const bool registered = [] {
        registerLanguageTexts(kSceneOperationTexts);
        return true;
    }();
    (void)registered;
    return resText(name);
}

}  // namespace

QString sceneListYesText() {
    return sceneOperationText("SSceneListYes");
}

std::span<const RegisteredText> sceneOperationTexts() {
    return kSceneOperationTexts;
}

QString sceneNotHeldText(int id) {
    return delphiFormat(sceneOperationText("SSceneNotHeld"), {id});
}

QString sceneSaveFailedText(const QString& name) {
    return delphiFormat(sceneOperationText("SSceneSaveFailed"), {name});
}

namespace {

QString sceneText(int group, int id) {
    return QStringLiteral("Group:%1 SceneId:%2").arg(group).arg(id);
}

QString sceneLoadText(int group, int id) {
    return QStringLiteral("Group:%1  SceneId:%2").arg(group).arg(id);
}

class BusyHold {
public:
    explicit BusyHold(SceneHost& host) : host_(host) { host_.beginBusy(); }
    ~BusyHold() { host_.endBusy(); }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

private:
    SceneHost& host_;
};

WindowPlacement placementOf(const WndObj& w) {
    WindowPlacement p;
    p.wndId = w.wndId;
    p.channel = w.channel;
    p.subChannel = w.subChannel;
    p.wndRect = w.wndRect;
    p.subValid = w.subValid;
    p.subRect = w.subRect;
    return p;
}

}  // namespace

SceneOperations::SceneOperations(ControllerChannel& channel, SceneHost& host,
                                 SceneRouteDevices& devices, SceneLayoutFiles layoutFiles,
                                 LocalSceneFiles localFiles, SceneEdition edition)
    : channel_(channel),
      host_(host),
      devices_(devices),
      layout_(std::move(layoutFiles)),
      local_(std::move(localFiles)),
      edition_(edition),
      layoutWrites_(layout_, [this](int group) -> WallCanvasOwner* {
          const WndMgr* canvas = usableCanvas(group);
          return canvas ? canvas->owner() : nullptr;
      }) {}

SceneOperations::~SceneOperations() {
    layoutWrites_.flush();
}

SceneNameList& SceneOperations::names(int group) {
    return names_[size_t(scene::isValidGroup(group) ? group : 0)];
}

SceneNameList& SceneOperations::channelModeNames(int group) {
    return channelModeNames_[size_t(scene::isValidGroup(group) ? group : 0)];
}

void SceneOperations::readNames(int group) {
    if (EncryptIniFile* ini = host_.deviceData()) {
        names(group) = scene::readNamesSection(*ini, scene::namesSection(group));
        channelModeNames(group) =
            scene::readNamesSection(*ini, scene::channelModeNamesSection(group));
    }
}

void SceneOperations::saveSceneNames(int group) {
    if (EncryptIniFile* ini = host_.deviceData()) {
        scene::writeNamesSection(*ini, scene::namesSection(group), names(group));
        scene::writeNamesSection(*ini, scene::channelModeNamesSection(group),
                                 channelModeNames(group));
    }
}

QString SceneOperations::sceneName(int group, int id) const {
    const SceneEntry* e =
        scene::findEntry(names_[size_t(scene::isValidGroup(group) ? group : 0)], id);
    return e ? e->name : scene::defaultSceneName(id);
}

bool SceneOperations::syncSceneListFromDevice(int group) {
    QStringList lines;
    if (SceneCommands(channel_).readSceneList(host_.deviceGroupNo(group), lines) != 0)
        return false;
    SceneNameList fromDevice;
    std::bitset<256> listed;
    for (const QString& line : lines) {
        if (const std::optional<SceneEntry> e = scene::sceneEntryOfListLine(line)) {
            scene::setEntry(fromDevice, e->id, e->name);
            listed.set(size_t(e->id));
        }
    }
    if (EncryptIniFile* ini = host_.deviceData()) {
        const SceneNameList stored = scene::readNamesSection(*ini, scene::namesSection(group));
        for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
            if (scene::findEntry(fromDevice, it->id))
                continue;
            ini->eraseSection(scene::sceneSection(group, it->id));
            removeSceneFiles(group, it->id);
        }
    }
    names(group) = fromDevice;
    host_.controllerScenesListed(group, listed);
    return true;
}

void SceneOperations::removeSceneFiles(int group, int id) {
    if (const std::optional<QString> soft = local_.softFile(group, id))
        QFile::remove(*soft);
    layoutWrites_.drop(group, id);
    layout_.removeScene(group, id);
}

void SceneOperations::deleteSceneData(int group, int id) {
    if (const std::optional<QString> soft = local_.softFile(group, id))
        QFile::remove(*soft);
    // The layout files stay, but a picture still waiting is not written any more.
    layoutWrites_.drop(group, id);
    if (EncryptIniFile* ini = host_.deviceData())
        ini->eraseSection(scene::sceneSection(group, id));
    scene::removeEntry(names(group), id);
    saveSceneNames(group);
}

WndMgr* SceneOperations::usableCanvas(int group) const {
    return scene::isValidGroup(group) ? host_.canvas(group) : nullptr;
}

bool SceneOperations::saveSceneToDevice(int id, const QString& givenName, int group,
                                        bool alsoAsPlan, FailureNotice notice) {
    const auto tell = [&](const QString& text) {
        if (notice == FailureNotice::Box)
            showError(text);
        else
            host_.reportFailure(QStringLiteral("SaveScene"), text);
    };
    WndMgr* canvas = usableCanvas(group);
    if (!scene::isValidSceneId(id) || !canvas)
        return false;
    QString name = scene::cleanSceneName(givenName);
    if (name.isEmpty())
        name = scene::defaultSceneName(id);
    const int deviceGroup = host_.deviceGroupNo(group);
    if (edition_.useSoftScene) {
        saveSoftScene(id, group);
    } else {
        SceneCommands commands(channel_);
        const int stored = commands.saveSceneWait(deviceGroup, id);
        // A refused or unanswered store leaves the names as they were: the controller may
        // still hold the scene under its old name.
        const SceneEntry* old = scene::findEntry(names(group), id);
        const QString failed = sceneSaveFailedText(old ? old->name : QString());
        if (stored == -2) {
            tell(resText("SOverFlowScene").arg(id));
            return false;
        }
        if (stored < 0) {
            tell(failed);
            return false;
        }
        if (host_.controllerGeneration() == 3 && commands.renameScene(id, deviceGroup, name) != 0) {
            tell(failed);
            return false;
        }
        host_.addOperationLog(QStringLiteral("SaveScene"), sceneText(deviceGroup, id));
    }
    scene::setEntry(names(group), id, name);
    saveSceneNames(group);
    host_.sceneListChanged(group, id);
    if (EncryptIniFile* ini = host_.deviceData()) {
        scene::saveWindowAttrs(*ini, group, id, *canvas);
        scene::saveMatrixRoutes(*ini, group, id, devices_);
        scene::saveNetSources(*ini, group, id, devices_);
    }
    if (alsoAsPlan) {
        const QString planName = name == scene::defaultSceneName(id) ? QStringLiteral("_") : name;
        host_.saveSceneAsPlan(id, group, planName);
    }
    // The files of the wall as saved now; an older recall's snapshot is not written.
    layoutWrites_.drop(group, id);
    layout_.saveSceneSnapAndData(group, id, *canvas);
    return true;
}

SceneRecallResult SceneOperations::recallScene(int id, int group, bool preview) {
    if (id < 0 || id > scene::kMaxSceneId)
        return SceneRecallResult::Refused;
    if (preview) {
        // The preview shows the layout file: a write still waiting goes first.
        layoutWrites_.flush(group, id);
        if (!host_.confirmScenePreview(id, group))
            return SceneRecallResult::Refused;
    }
    const bool busy = host_.isBusy();
    const bool valid = scene::isValidGroup(group) && host_.isGroupValid(group);
    debugLog(QStringLiteral("RecallSceneFromDevice"),
             QStringLiteral("RecallSceneFromDevice. Id: %1, Grp: %2, Busy: %3, GrpValid: %4")
                 .arg(id)
                 .arg(group)
                 .arg(busy ? QStringLiteral("True") : QStringLiteral("False"))
                 .arg(valid ? QStringLiteral("True") : QStringLiteral("False")));
    host_.addOperationLog(QStringLiteral("LoadSceneFromDevice"), sceneLoadText(group, id));
    WndMgr* canvas = usableCanvas(group);
    if (busy || !valid || !canvas)
        return SceneRecallResult::Refused;
    BusyHold hold(host_);
    EncryptIniFile* ini = host_.deviceData();
    if (ini)
        scene::recallMatrixRoutes(*ini, group, id, devices_);
    if (id > 0 && edition_.useSoftScene) {
        recallSoftScene(id, group);
        if (ini)
            scene::recallNetSources(*ini, group, id, devices_);
        refreshAll(*canvas);
        return SceneRecallResult::Done;
    }
    SceneCommands commands(channel_);
    const int deviceGroup = host_.deviceGroupNo(group);
    QStringList lines;
    const bool format2 = host_.sceneFormat2();
    int result = -1;
    bool secondRefused = !format2;  // a controller without the second form has only the first
    bool firstRefused = false;
    if (format2) {
        result = commands.readSceneFromDevice2(deviceGroup, id, lines);
        if (result == -1) {
            lines.clear();
            result = commands.readSceneFromDevice2(deviceGroup, id, lines);
        }
        if (result == -2) {
            secondRefused = true;
            lines.clear();
            result = commands.readSceneFromDevice(deviceGroup, id, lines, &firstRefused);
        }
    } else {
        result = commands.readSceneFromDevice(deviceGroup, id, lines, &firstRefused);
    }
    if (result != 0 && secondRefused && firstRefused) {
        // Refused in every form: the controller does not hold the scene. The wall stays.
        debugLog(QStringLiteral("RecallSceneFromDevice"),
                 QStringLiteral("scene %1 of group %2: refused by the controller").arg(id).arg(group));
        notHeld_[size_t(group)].set(size_t(id));
        host_.reportFailure(QStringLiteral("LoadSceneFromDevice"), sceneNotHeldText(id));
        return SceneRecallResult::NotHeld;
    }
    if (result != 0) {
        // Without a list the wall stays as it was.
        debugLog(QStringLiteral("RecallSceneFromDevice"),
                 QStringLiteral("scene %1 of group %2: no reply").arg(id).arg(group));
        return SceneRecallResult::NoReply;
    }
    notHeld_[size_t(group)].reset(size_t(id));
    canvas->setSelected(nullptr);
    canvas->clearWnds();
    fillFromLines(*canvas, lines, format2);
    if (ini) {
        scene::loadWindowAttrs(*ini, group, id, *canvas);
        scene::saveWindowAttrs(*ini, group, 0, *canvas);
        scene::recallNetSources(*ini, group, id, devices_);
    }
    refreshAll(*canvas);
    if (id > 0)
        layoutWrites_.schedule(group, id, *canvas);
    return SceneRecallResult::Done;
}

bool SceneOperations::controllerLacks(int group, int id) const {
    return scene::isValidGroup(group) && id >= 0 && id <= scene::kMaxSceneId &&
           notHeld_[size_t(group)].test(size_t(id));
}

SceneRecallResult SceneOperations::recallSceneChecked(int id, int group, bool preview) {
    if (id > 0) {
        const EncryptIniFile* ini = host_.deviceData();
        const QString power =
            ini ? scene::readListAttrs(*ini, group, id).userPower : SceneListAttrs().userPower;
        if (!scene::canCallScene(power, host_.users())) {
            showError(rightsErrorText());
            return SceneRecallResult::NoRights;
        }
    }
    return recallScene(id, group, preview);
}

void SceneOperations::fillFromLines(WndMgr& canvas, const QStringList& lines, bool format2) {
    if (lines.size() < 2)
        return;
    // The closing line ends the list; a line that describes no window, repeats an id or
    // names an input the controller does not have is left out, as at start-up.
    const std::vector<WndObj*> added = addReadBackWindows(
        canvas, lines.mid(0, lines.size() - 1), host_.inputCheck(),
        [](const QString& line, const QString& reason) {
            debugLog(QStringLiteral("RecallSceneFromDevice"),
                     QStringLiteral("window line skipped (%1): %2").arg(reason, line));
        });
    for (WndObj* w : added) {
        w->wndType = host_.channelSignalType(w->channel).value_or(SignalType::VGA);
        w->caption = QStringLiteral("窗口") + QString::number(w->wndId) + QStringLiteral("--") +
                     signalTypeName(w->wndType);
        // The crop counts only in the second reply format.
        if (!format2) {
            w->subValid = false;
            w->subRect = Rect();
        }
    }
}

void SceneOperations::refreshAll(WndMgr& canvas) {
    for (int i = 0; i < canvas.getWndCount(); ++i)
        host_.updateWndCaption(*canvas.getWnd(i));
    canvas.redraw();
}

bool SceneOperations::saveSceneFile(int id, const QString& name, int group) {
    WndMgr* canvas = usableCanvas(group);
    const std::optional<QString> fileName = LocalSceneFiles::namedFileName(id, name);
    if (!canvas || !fileName)
        return false;
    const QString folder = local_.folder(group);
    QStringList replaced;
    for (const QString& existing : local_.files(group)) {
        if (LocalSceneFiles::idOf(existing) != QString::number(id))
            continue;
        if (!askYesNo(resText("SOverwriteScene").arg(id)))
            return false;
        replaced << existing;
    }
    const IniFile ini =
        LocalSceneFiles::write(*canvas, host_.fingerprint(group), LocalSceneForm::Named);
    if (!writeXorIniFile(ini, folder + *fileName)) {
        debugLog(QStringLiteral("SaveSceneFile"), QStringLiteral("not written: ") + *fileName);
        return false;
    }
    // The files it replaces go only once the new one is written.
    for (const QString& old : replaced) {
        if (old.compare(*fileName, Qt::CaseInsensitive) != 0)
            QFile::remove(folder + old);
    }
    const int deviceGroup = host_.deviceGroupNo(group);
    SceneCommands(channel_).saveScene(deviceGroup, id);
    host_.addOperationLog(QStringLiteral("SaveScene"), sceneText(deviceGroup, id));
    return true;
}

bool SceneOperations::loadSceneFile(const QString& fileName, int group) {
    WndMgr* canvas = usableCanvas(group);
    if (!canvas)
        return false;
    const IniFile ini = readXorIniFile(fileName);
    const SceneFingerprint current = host_.fingerprint(group);
    const SceneFingerprint stored = LocalSceneFiles::readFingerprint(ini, current);
    if (!(stored == current)) {
        showError(LocalSceneFiles::mismatchText(stored));
        return false;
    }
    LocalSceneFiles::addWindows(*canvas, ini, LocalSceneForm::Named,
                                [this](WndObj& w) { host_.updateWndCaption(w); });
    canvas->redraw();
    const QString idText = LocalSceneFiles::idOf(fileName);
    const std::optional<int> id = scene::parseSceneId(idText);
    if (!id) {
        showError(resText("SInvalidIDStr").arg(idText));
        return false;
    }
    const int deviceGroup = host_.deviceGroupNo(group);
    SceneCommands(channel_).callScene(deviceGroup, *id);
    host_.addOperationLog(QStringLiteral("CallScene"), sceneText(deviceGroup, *id));
    return true;
}

bool SceneOperations::saveSoftScene(int id, int group) {
    WndMgr* canvas = usableCanvas(group);
    const std::optional<QString> file = local_.softFile(group, id);
    if (!canvas || !file)
        return false;
    const IniFile ini =
        LocalSceneFiles::write(*canvas, host_.fingerprint(group), LocalSceneForm::Soft);
    return writeXorIniFile(ini, *file);
}

bool SceneOperations::recallSoftScene(int id, int group) {
    WndMgr* canvas = usableCanvas(group);
    const std::optional<QString> file = local_.softFile(group, id);
    if (!canvas || !file || !host_.isGroupValid(group))
        return false;
    const IniFile ini = readXorIniFile(*file);
    const SceneFingerprint current = host_.fingerprint(group);
    const SceneFingerprint stored = LocalSceneFiles::readFingerprint(ini, current);
    if (!(stored == current)) {
        showError(LocalSceneFiles::mismatchText(stored));
        return false;
    }
    const int deviceGroup = host_.deviceGroupNo(group);
    WindowCommands commands(channel_);
    canvas->setSelected(nullptr);
    canvas->clearWnds();
    commands.closeAllWindows(deviceGroup);
    host_.addOperationLog(QStringLiteral("WindowCloseAll"),
                          QStringLiteral("Group:%1 ").arg(deviceGroup));
    host_.addOperationLog(QStringLiteral("LoadScene"), sceneLoadText(deviceGroup, id));
    commands.prepareSwitch();
    struct Finish {
        WindowCommands& c;
        WndMgr& canvas;
        ~Finish() {
            c.executeSwitch();
            canvas.redraw();
        }
    } finish{commands, *canvas};
    const int first = canvas->getWndCount();
    LocalSceneFiles::addWindows(*canvas, ini, LocalSceneForm::Soft,
                                [this](WndObj& w) { host_.updateWndCaption(w); });
    for (int i = first; i < canvas->getWndCount(); ++i)
        commands.openWindow(deviceGroup, placementOf(*canvas->getWnd(i)));
    return true;
}

}  // namespace vx
