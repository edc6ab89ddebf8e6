/*
 * Saves, recalls, deletes and renames the wall's scenes, in the controller and in the console's
 * own files. Controller exchanges of a save or recall go through `jobs_`: the first function talks
 * to the channel and returns a plain result, the second applies it to names, settings, canvas and
 * layout files. A recall takes the host's busy state in `startRecall`, and the function that ends
 * it gives the state back, so one recall runs at a time. Offline, the layout file takes the
 * controller's place. Scene id 0 stands for the wall as it is now, so recalling it is a refresh.
 */
#include "scenes/scene_operations.h"

#include "foundation/app/debug_log.h"
#include "foundation/delphi/format_text.h"
#include "foundation/device/controller_channel.h"
#include "foundation/device/device_jobs.h"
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

// The placeholders are filled by `delphiFormat` in the order of its arguments, so a translation
// must keep the order as well as the kinds: `SSceneLayoutDamaged` takes the id first and the file
// second.
constexpr RegisteredText kSceneOperationTexts[] = {
    {"SSceneNotHeld", u"控制器中没有场景 %d，没有调用。"},
    {"SSceneNotStored", u"本机没有保存场景 %d 的布局，没有控制器时不能调用。"},
    {"SSceneLayoutDamaged", u"场景 %d 的布局文件 %s 已损坏，无法读取，没有调用。"},
    {"SSceneNotSavedHere", u"场景 %d 没有保存到本机：无法写入文件 %s！"},
    {"SSceneNoReply", u"控制器没有应答场景 %d 的调用：它可能稍后仍会生效，控制器再应答时会重新读取墙上的窗口。"},
    {"SSceneRefreshNoReply", u"控制器没有应答，没有刷新；控制器再应答时会重新读取墙上的窗口。"},
    {"SSceneSaveFailed", u"保存%s失败，请检查通讯设置与连接！"},
    {"SSceneSaveBusy", u"正在连接控制器或调用场景，场景 %d 没有保存，请稍后再试。"},
    {"SSceneRecallBusy", u"正在连接控制器或调用场景，场景 %d 没有调用，请稍后再试。"},
    {"SSceneRefreshBusy", u"正在连接控制器或调用场景，墙上的窗口没有刷新，请稍后再试。"},
    {"SSceneRefreshDemo", u"演示模式：没有连接控制器，墙上的窗口没有刷新。"},
    {"SSceneHotKeyTaken", u"系统热键 %s（场景 %d）已被其他程序或其他场景占用，不能使用。"},
    {"SSceneHotKeyTypingKey", u"系统热键 %s（场景 %d）没有使用：单独的输入或编辑键会从所有程序中夺走这个键，请加上 Ctrl 或 Alt。"},
    {"SSceneWindowsOffWall", u"场景 %d 的窗口 %s 在现在的墙之外，墙上不显示；它们仍保留在场景中。"},
    {"SWallWindowsOffWall", u"窗口 %s 在现在的墙之外，墙上不显示。"},
    {"SSceneListYes", u"是"},
    {"SSceneSavedInController", u"场景 %d（%s）已保存到控制器。"},
    {"SSceneSavedHere", u"场景 %d（%s）已保存在本机。"},
    {"SSceneTypedNotValid", u"没有调用场景：“%s”不是场景号（场景号为 1 到 255）。"},
    {"SSceneTypedLate",
     u"没有调用场景 %s：输入的场景号在按 Enter 之前已被清除。数字之间、最后一个数字与 Enter 之间都不能超过半秒。"},
};

// The lookups of this table's texts in this file go through here, because the names must be
// registered before `resText` can find them. The static initialiser runs once, at the first call,
// and C++ guarantees that also when two threads arrive together.
QString sceneOperationText(const char* name) {
    static const bool registered = [] {
        registerLanguageTexts(kSceneOperationTexts);
        return true;
    }();
    (void)registered;
    return resText(name);
}

}  // namespace

// Goes through `sceneOperationText` rather than `resText`, so it also works when it is the first
// text anybody asks for.
QString sceneListYesText() {
    return sceneOperationText("SSceneListYes");
}

std::span<const RegisteredText> sceneOperationTexts() {
    return kSceneOperationTexts;
}

QString sceneSavedText(int id, const QString& name, bool inController) {
    return delphiFormat(
        sceneOperationText(inController ? "SSceneSavedInController" : "SSceneSavedHere"),
        {id, name});
}

QString typedSceneNotValidText(const QString& typed) {
    return delphiFormat(sceneOperationText("SSceneTypedNotValid"), {typed});
}

QString typedSceneLateText(const QString& typed) {
    return delphiFormat(sceneOperationText("SSceneTypedLate"), {typed});
}

QString sceneNotHeldText(int id) {
    return delphiFormat(sceneOperationText("SSceneNotHeld"), {id});
}

QString sceneNotStoredText(int id) {
    return delphiFormat(sceneOperationText("SSceneNotStored"), {id});
}

QString sceneLayoutDamagedText(int id, const QString& file) {
    return delphiFormat(sceneOperationText("SSceneLayoutDamaged"), {id, file});
}

QString sceneNotSavedHereText(int id, const QString& file) {
    return delphiFormat(sceneOperationText("SSceneNotSavedHere"), {id, file});
}

// Id 0 is a refresh and has no scene number to name, so it gets a text without a placeholder.
// `sceneRecallBusyText` and `sceneWindowsOffWallText` make the same distinction.
QString sceneNoReplyText(int id) {
    return id == 0 ? sceneOperationText("SSceneRefreshNoReply")
                   : delphiFormat(sceneOperationText("SSceneNoReply"), {id});
}

QString sceneSaveBusyText(int id) {
    return delphiFormat(sceneOperationText("SSceneSaveBusy"), {id});
}

QString sceneHotKeyTakenText(const QString& key, int id) {
    return delphiFormat(sceneOperationText("SSceneHotKeyTaken"), {key, id});
}

QString sceneHotKeyTypingKeyText(const QString& key, int id) {
    return delphiFormat(sceneOperationText("SSceneHotKeyTypingKey"), {key, id});
}

QString sceneRecallBusyText(int id) {
    return id == 0 ? sceneOperationText("SSceneRefreshBusy")
                   : delphiFormat(sceneOperationText("SSceneRecallBusy"), {id});
}

// Lists at most 20 ids and then the total, not the remainder: 25 windows give the first 20 numbers
// followed by ", … (25)", while exactly 20 give just the numbers.
QString sceneWindowsOffWallText(int id, const std::vector<int>& wndIds) {
    // A wall of thousands of windows names the first ones.
    constexpr size_t kNamed = 20;
    QStringList named;
    for (size_t i = 0; i < wndIds.size() && i < kNamed; ++i)
        named << QString::number(wndIds[i]);
    QString list = named.join(QStringLiteral(", "));
    if (wndIds.size() > kNamed)
        list += QStringLiteral(", … (%1)").arg(wndIds.size());
    return id == 0 ? delphiFormat(sceneOperationText("SWallWindowsOffWall"), {list})
                   : delphiFormat(sceneOperationText("SSceneWindowsOffWall"), {id, list});
}

QString sceneSaveFailedText(const QString& name) {
    return delphiFormat(sceneOperationText("SSceneSaveFailed"), {name});
}

namespace {

QString sceneText(int group, int id) {
    return QStringLiteral("Group:%1 SceneId:%2").arg(group).arg(id);
}

// Differs from `sceneText` by the second space before "SceneId"; anything that searches the
// operation log by text has to expect both forms.
QString sceneLoadText(int group, int id) {
    return QStringLiteral("Group:%1  SceneId:%2").arg(group).arg(id);
}

// Takes over only what opening a window in the controller needs. Caption and signal type stay on
// the console's side.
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

// Reads one scene's window lines and records how the controller answered, without touching host or
// canvas, so it can run inside a job. The two refusal flags matter as much as the result:
// `finishRecall` calls a scene missing only when both forms were refused, and treats any other
// failure as no reply.
SceneRead readSceneFromController(ControllerChannel& channel, int deviceGroup, int id,
                                  std::optional<bool> format2) {
    SceneCommands commands(channel);
    SceneRead read;
    // An empty `format2` means that nobody has asked this controller yet. The answer is also put
    // into `probedFormat2`, which tells `finishRecall` to pass it on to the host; a value that was
    // already known leaves that field empty.
    if (!format2) {
        format2 = commands.hasSceneFormat2();
        read.probedFormat2 = format2;
    }
    read.format2 = *format2;
    read.secondRefused = !read.format2;  // a controller without the second form has only the first
    if (read.format2) {
        read.result = commands.readSceneFromDevice2(deviceGroup, id, read.lines);
        // -1 gets one more try in the same form. The lines are cleared first, since a broken reply
        // may have left some of them, and they would otherwise stand before those of the second
        // reading.
        if (read.result == -1) {
            read.lines.clear();
            read.result = commands.readSceneFromDevice2(deviceGroup, id, read.lines);
        }
        // -2 is a refusal of the second form, not of the scene itself, so the first form is tried
        // before giving up. Two results of -1 do not come here: `secondRefused` stays false and
        // the recall ends as unanswered.
        if (read.result == -2) {
            read.secondRefused = true;
            read.lines.clear();
            read.result =
                commands.readSceneFromDevice(deviceGroup, id, read.lines, &read.firstRefused);
        }
    } else {
        read.result = commands.readSceneFromDevice(deviceGroup, id, read.lines, &read.firstRefused);
    }
    return read;
}

// The function given to `layoutWrites_` looks the canvas up each time it is called instead of
// keeping a pointer, so a group whose canvas has gone by then yields null.
SceneOperations::SceneOperations(ControllerChannel& channel, DeviceJobs& jobs, SceneHost& host,
                                 SceneRouteDevices& devices, SceneLayoutFiles layoutFiles,
                                 LocalSceneFiles localFiles, SceneEdition edition)
    : channel_(channel),
      jobs_(jobs),
      host_(host),
      devices_(devices),
      layout_(std::move(layoutFiles)),
      local_(std::move(localFiles)),
      edition_(edition),
      layoutWrites_(layout_, [this](int group) -> WallCanvasOwner* {
          const WndMgr* canvas = usableCanvas(group);
          return canvas ? canvas->owner() : nullptr;
      }) {}

// Layout files are written with a delay after a recall; those still waiting are written now, or
// they would be lost with this object.
SceneOperations::~SceneOperations() {
    layoutWrites_.flush();
}

// A group outside the range is led to slot 0, so the index never leaves the array. Code that must
// not touch slot 0 by mistake has to check the group beforehand, as `syncSceneListFromDevice`
// does.
SceneNameList& SceneOperations::names(int group) {
    return names_[size_t(scene::isValidGroup(group) ? group : 0)];
}

SceneNameList& SceneOperations::channelModeNames(int group) {
    return channelModeNames_[size_t(scene::isValidGroup(group) ? group : 0)];
}

// Without device data nothing is read and the lists in memory stay as they are; they are not
// emptied.
void SceneOperations::readNames(int group) {
    if (EncryptIniFile* ini = host_.deviceData()) {
        names(group) = scene::readNamesSection(*ini, scene::namesSection(group));
        channelModeNames(group) =
            scene::readNamesSection(*ini, scene::channelModeNamesSection(group));
    }
}

// Writes both lists, the scene names and the channel mode names, so a change to either is stored
// by the same call.
void SceneOperations::saveSceneNames(int group) {
    if (EncryptIniFile* ini = host_.deviceData()) {
        scene::writeNamesSection(*ini, scene::namesSection(group), names(group));
        scene::writeNamesSection(*ini, scene::channelModeNamesSection(group),
                                 channelModeNames(group));
    }
}

// Repeats the slot rule of `names`, which is not const and cannot be called here. A scene without
// an entry gets its default name, so callers need not handle a missing one.
QString SceneOperations::sceneName(int group, int id) const {
    const SceneEntry* e =
        scene::findEntry(names_[size_t(scene::isValidGroup(group) ? group : 0)], id);
    return e ? e->name : scene::defaultSceneName(id);
}

// Asks the controller for the group's scene list and applies it only when the reading gave 0 and
// the group is valid. On failure names, settings and files stay untouched and `done` hears false.
void SceneOperations::syncSceneListFromDevice(int group, SceneDone done) {
    struct ListRead {
        int result = -1;
        QStringList lines;
    };
    // The device group is worked out here, while the job is being built. The job function then
    // needs neither `this` nor the host, only the channel it is handed; the other jobs in this
    // file are built the same way.
    jobs_.run(
        [deviceGroup = host_.deviceGroupNo(group)](ControllerChannel& ch) {
            ListRead r;
            r.result = SceneCommands(ch).readSceneList(deviceGroup, r.lines);
            return r;
        },
        [this, group, done = std::move(done)](ListRead r) {
            const bool ok = r.result == 0 && scene::isValidGroup(group);
            if (ok)
                applySceneList(group, r.lines);
            if (done)
                done(ok);
        },
        &alive_);
}

// Changes the name in the controller only. The console's lists are not touched, so the caller
// enters the new name itself once `done` reports true; after a failure both sides still show the
// old one.
void SceneOperations::renameInController(int id, int group, const QString& name, SceneDone done) {
    jobs_.run(
        [id, deviceGroup = host_.deviceGroupNo(group), name](ControllerChannel& ch) {
            return SceneCommands(ch).renameScene(id, deviceGroup, name) == 0;
        },
        [done = std::move(done)](bool ok) {
            if (done)
                done(ok);
        },
        &alive_);
}

// Removes the scene from the controller only. What the console keeps of it is removed separately
// by `deleteSceneData`.
void SceneOperations::deleteInController(int id, int group, SceneDone done) {
    jobs_.run(
        [id, deviceGroup = host_.deviceGroupNo(group)](ControllerChannel& ch) {
            return SceneCommands(ch).deleteScene(id, deviceGroup) == 0;
        },
        [done = std::move(done)](bool ok) {
            if (done)
                done(ok);
        },
        &alive_);
}

// Makes the controller's list the valid one and clears away what the console stored for scenes no
// longer in it. With 1, 2 and 5 stored and 1, 5 and 7 listed, the section and files of 2 go and
// the names become 1, 5 and 7. A successful but empty list therefore clears every scene stored for
// the group.
void SceneOperations::applySceneList(int group, const QStringList& lines) {
    SceneNameList fromDevice;
    std::bitset<256> listed;
    for (const QString& line : lines) {
        // A line that yields no scene entry is passed over and neither names a scene nor marks it
        // as listed.
        if (const std::optional<SceneEntry> e = scene::sceneEntryOfListLine(line)) {
            scene::setEntry(fromDevice, e->id, e->name);
            listed.set(size_t(e->id));
        }
    }
    // The comparison uses the names section as stored, not the list in memory, so scenes known
    // only from an earlier session are cleared as well. `stored` is a separate list, which is why
    // sections can be erased while it is walked.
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
}

// The waiting layout write is dropped before the files are removed; left in the queue, it could
// create them again afterwards.
void SceneOperations::removeSceneFiles(int group, int id) {
    if (const std::optional<QString> soft = local_.softFile(group, id))
        QFile::remove(*soft);
    layoutWrites_.drop(group, id);
    layout_.removeScene(group, id);
}

// Forgets the scene on this console: soft file, settings section and name. The name leaves the
// list in memory before `saveSceneNames`, because that call writes the list as it stands.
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

// The common check before any work on a wall. Null stands both for an invalid group and for a
// group without a canvas, and callers treat the two alike.
WndMgr* SceneOperations::usableCanvas(int group) const {
    return scene::isValidGroup(group) ? host_.canvas(group) : nullptr;
}

// The return value tells only whether a save was begun; whether it succeeded comes through `done`.
// For an invalid request, a busy host or a soft scene `done` is called before this function
// returns, otherwise after the controller job has ended.
bool SceneOperations::saveSceneToDevice(int id, const QString& givenName, int group,
                                        bool alsoAsPlan, FailureNotice notice, SceneDone done) {
    if (!scene::isValidSceneId(id) || !usableCanvas(group)) {
        if (done)
            done(false);
        return false;
    }
    if (host_.isBusy()) {
        // A connection (its first-start question may be open) or a recall runs: until it
        // ended it is not known which controller's data the scene would go to, nor what the
        // wall shows.
        tell(QStringLiteral("SaveScene"), sceneSaveBusyText(id), notice);
        if (done)
            done(false);
        return false;
    }
    // Cleaning can leave nothing of a name, so the test for empty comes after it, and such a scene
    // gets the default name for its id.
    QString name = scene::cleanSceneName(givenName);
    if (name.isEmpty())
        name = scene::defaultSceneName(id);
    // With soft scenes no controller job is started: `finishSave` runs at once with an empty
    // outcome, which makes it skip the checks of the controller's answer.
    if (edition_.useSoftScene) {
        saveSoftScene(id, group);
        const bool saved = finishSave(id, group, name, alsoAsPlan, notice, std::nullopt);
        if (done)
            done(saved);
        return true;
    }
    // Only a generation 3 controller is sent the name. This is read before the job starts, so the
    // job does not have to ask the host.
    const bool named = host_.controllerGeneration() == 3;
    jobs_.run(
        [id, deviceGroup = host_.deviceGroupNo(group), name, named](ControllerChannel& ch) {
            return storeInController(ch, deviceGroup, id, name, named);
        },
        [this, id, group, name, alsoAsPlan, notice, done = std::move(done)](SaveOutcome o) {
            const bool saved = finishSave(id, group, name, alsoAsPlan, notice, o);
            if (done)
                done(saved);
        },
        &alive_);
    return true;
}

// Runs inside the job and uses nothing but the channel and its arguments. The name is sent only
// after the store returned 0, so a refused store cannot rename the scene the controller still
// holds.
SceneOperations::SaveOutcome SceneOperations::storeInController(ControllerChannel& channel,
                                                               int deviceGroup, int id,
                                                               const QString& name, bool named) {
    SceneCommands commands(channel);
    SaveOutcome o;
    o.stored = commands.saveSceneWait(deviceGroup, id);
    if (o.stored == 0 && named)
        o.renamed = commands.renameScene(id, deviceGroup, name);
    return o;
}

// Second half of a save. An empty `outcome` means that no controller was asked. The checks that
// can refuse the scene come first; after them names, settings, plan and layout are written, and
// from then on a failed write is reported but nothing is taken back.
bool SceneOperations::finishSave(int id, int group, const QString& name, bool alsoAsPlan,
                                 FailureNotice notice, const std::optional<SaveOutcome>& outcome) {
    const auto told = [&](const QString& text) {
        tell(QStringLiteral("SaveScene"), text, notice);
    };
    // The file to name in a failure message; when the scene has no layout path, the sights folder
    // is named instead.
    const auto layoutFileOfScene = [&] {
        return layout_.layoutFile(group, id).value_or(layout_.sightsFolder());
    };
    if (outcome) {
        // A refused or unanswered store leaves the names as they were: the controller may
        // still hold the scene under its old name.
        const SceneEntry* old = scene::findEntry(names(group), id);
        // The message names the scene as the console knew it before this save. For a scene not yet
        // in the list that is empty, so the text reads "保存失败" without a name.
        const QString failed = sceneSaveFailedText(old ? old->name : QString());
        // -2 has its own message with the scene id. Any other negative result, and a failed rename
        // after a successful store, get the general one.
        if (outcome->stored == -2) {
            told(resText("SOverFlowScene").arg(id));
            return false;
        }
        if (outcome->stored < 0 || outcome->renamed != 0) {
            told(failed);
            return false;
        }
    }
    // Looked up anew, because the job may have taken a while and the canvas that was there at its
    // start may be gone.
    WndMgr* canvas = usableCanvas(group);
    if (!canvas)
        return false;
    // Without a controller the console's own layout file is the scene: one that cannot be
    // written stores nothing, so the list, the settings, the plans and the log stay as they
    // were. (With a controller the scene is stored there whatever this computer can write.)
    const bool onlyHere = channel_.offlineMode();
    // The files of the wall as saved now; an older recall's snapshot is not written.
    layoutWrites_.drop(group, id);
    bool layoutSaved = false;
    if (onlyHere) {
        if (!layout_.saveSceneSnapAndData(group, id, *canvas)) {
            told(sceneNotSavedHereText(id, layoutFileOfScene()));
            return false;
        }
        layoutSaved = true;
    }
    if (outcome)
        host_.addOperationLog(QStringLiteral("SaveScene"),
                              sceneText(host_.deviceGroupNo(group), id));
    scene::setEntry(names(group), id, name);
    saveSceneNames(group);
    if (EncryptIniFile* ini = host_.deviceData(); ini && edition_.userPermits) {
        // Written before the list is rebuilt, so the list shows the scene to whom it admits.
        ini->writeString(scene::sceneSection(group, id), QStringLiteral("UserPower"),
                         host_.users().CurrentUserMode == 0 ? QStringLiteral("{Admin}")
                                                            : QStringLiteral("{Super}"));
    }
    // Comes after the name has been entered and stored, so a list rebuilt from this call already
    // finds the scene under its new name.
    host_.sceneListChanged(group, id);
    if (EncryptIniFile* ini = host_.deviceData()) {
        scene::saveWindowAttrs(*ini, group, id, *canvas);
        scene::saveMatrixRoutes(*ini, group, id, devices_);
        scene::saveNetSources(*ini, group, id, devices_);
    }
    if (alsoAsPlan) {
        // A plan of a scene that still has its default name is called "_"; a name the user chose
        // is passed on unchanged.
        const QString planName = name == scene::defaultSceneName(id) ? QStringLiteral("_") : name;
        host_.saveSceneAsPlan(id, group, planName);
    }
    if (!onlyHere)
        layoutSaved = layout_.saveSceneSnapAndData(group, id, *canvas);
    // The scene's name, attributes and layout are on the disk before the save is done; what
    // could not be written is told (the list and the settings keep it in memory, and the
    // next write of the file that succeeds stores it).
    QString notWritten;
    // Only one place is named in the message. If both the layout and the settings file failed, the
    // settings file replaces the layout path here.
    if (!layoutSaved)
        notWritten = layoutFileOfScene();
    if (EncryptIniFile* ini = host_.deviceData(); ini && !ini->updateFile())
        notWritten = ini->fileName();
    if (!notWritten.isEmpty()) {
        told(sceneNotSavedHereText(id, notWritten));
        return false;
    }
    // "Saved to the controller" is claimed only when a controller job ran and the channel is not
    // in offline mode; otherwise the text says that the scene is on this computer.
    host_.reportDone(sceneSavedText(id, name, outcome.has_value() && !onlyHere));
    return true;
}

// First half of a recall. A filled `result` means the recall is already over and the host is not
// left busy by it. An empty one means the busy state has been taken, and the caller must go on to
// `recallStored` or `finishRecall`, which give it back; any new path out of `recallScene` has to
// do the same.
SceneOperations::RecallStart SceneOperations::startRecall(int id, int group, bool preview,
                                                          FailureNotice notice) {
    RecallStart start;
    // Unlike saving, id 0 is let through here, as the refresh of the wall.
    if (id < 0 || id > scene::kMaxSceneId) {
        start.result = SceneRecallResult::Refused;
        return start;
    }
    if (preview) {
        // The preview shows the layout file: a write still waiting goes first.
        layoutWrites_.flush(group, id);
        if (!host_.confirmScenePreview(id, group)) {
            start.result = SceneRecallResult::Refused;
            return start;
        }
    }
    // Read after the preview question, so a connection or recall that began while it was open is
    // noticed.
    const bool busy = host_.isBusy();
    const bool valid = scene::isValidGroup(group) && host_.isGroupValid(group);
    debugLog(QStringLiteral("RecallSceneFromDevice"),
             QStringLiteral("RecallSceneFromDevice. Id: %1, Grp: %2, Busy: %3, GrpValid: %4")
                 .arg(id)
                 .arg(group)
                 .arg(busy ? QStringLiteral("True") : QStringLiteral("False"))
                 .arg(valid ? QStringLiteral("True") : QStringLiteral("False")));
    WndMgr* canvas = usableCanvas(group);
    // Busy is reported only for a group that could have been recalled. An invalid group or one
    // without a canvas ends as Refused below, without a message.
    if (busy && valid && canvas) {
        // Another recall (or the connection) holds the wall: nothing is sent, and whoever
        // asked hears why.
        tell(QStringLiteral("LoadSceneFromDevice"), sceneRecallBusyText(id), notice);
        start.result = SceneRecallResult::Busy;
        return start;
    }
    if (!valid || !canvas) {
        start.result = SceneRecallResult::Refused;
        return start;
    }
    // Only a recall that goes out is logged.
    host_.addOperationLog(QStringLiteral("LoadSceneFromDevice"), sceneLoadText(group, id));
    // Held until the recall ends (finishRecall): one recall at a time.
    host_.beginBusy();
    EncryptIniFile* ini = host_.deviceData();
    if (ini)
        scene::recallMatrixRoutes(*ini, group, id, devices_);
    // A soft scene is finished right here, so the busy state is given back here too. Id 0 has no
    // soft file and continues to the normal reading even in this edition.
    if (id > 0 && edition_.useSoftScene) {
        recallSoftScene(id, group);
        if (ini)
            scene::recallNetSources(*ini, group, id, devices_);
        refreshAll(*canvas);
        host_.endBusy();
        start.result = SceneRecallResult::Done;
        return start;
    }
    start.deviceGroup = host_.deviceGroupNo(group);
    start.format2 = host_.sceneFormat2();
    return start;
}

// `Box` is for a user who is waiting for an answer; any other notice goes to the host's failure
// report and opens no message box from here.
void SceneOperations::tell(const QString& tag, const QString& text, FailureNotice notice) {
    if (notice == FailureNotice::Box)
        showError(text);
    else
        host_.reportFailure(tag, text);
}

// Second half of a controller recall, run with what the job read. The canvas is cleared only after
// the reading is known to be good, so a refused or unanswered recall leaves the shown wall as it
// was.
SceneRecallResult SceneOperations::finishRecall(int id, int group, const SceneRead& read,
                                                FailureNotice notice) {
    // Gives the busy state back on every return. It has ended before `recallScene` calls `done`,
    // so the callback may start the next recall at once.
    struct EndBusy {
        SceneHost& host;
        ~EndBusy() { host.endBusy(); }
    } endBusy{host_};
    // Hands a fresh probe to the host, which is where `startRecall` takes the format for the next
    // recall.
    if (read.probedFormat2)
        host_.sceneFormat2Found(*read.probedFormat2);
    // Both refusals are needed. With a second form that timed out twice, `secondRefused` is false
    // and the scene is not marked, since silence does not prove that it is missing.
    if (read.result != 0 && read.secondRefused && read.firstRefused) {
        // Refused in every form: the controller does not hold the scene. The wall stays.
        debugLog(QStringLiteral("RecallSceneFromDevice"),
                 QStringLiteral("scene %1 of group %2: refused by the controller").arg(id).arg(group));
        // The mark is what `controllerLacks` reads. It stays until a later recall of the same
        // scene succeeds, which resets it below.
        notHeld_[size_t(group)].set(size_t(id));
        host_.reportFailure(QStringLiteral("LoadSceneFromDevice"), sceneNotHeldText(id));
        return SceneRecallResult::NotHeld;
    }
    WndMgr* canvas = usableCanvas(group);
    // A canvas that has vanished ends the same way as a missing reply, but the channel is told of
    // an unanswered command only when the reading itself failed.
    if (read.result != 0 || !canvas) {
        // Without a list the wall stays as it was.
        debugLog(QStringLiteral("RecallSceneFromDevice"),
                 QStringLiteral("scene %1 of group %2: no reply").arg(id).arg(group));
        // The controller may still carry the recall out: it is read again when it answers.
        if (read.result != 0)
            channel_.commandUnanswered();
        tell(QStringLiteral("LoadSceneFromDevice"), sceneNoReplyText(id), notice);
        return SceneRecallResult::NoReply;
    }
    notHeld_[size_t(group)].reset(size_t(id));
    // The selection is dropped before the windows are, so that it never refers to one that is
    // already gone.
    canvas->setSelected(nullptr);
    canvas->clearWnds();
    fillFromLines(*canvas, read.lines, read.format2);
    if (EncryptIniFile* ini = host_.deviceData()) {
        scene::loadWindowAttrs(*ini, group, id, *canvas);
        // Scene 0 holds the attributes of the wall as it is now. After recalling scene 7 the
        // attributes of 7 are loaded onto the canvas and stored again under 0.
        scene::saveWindowAttrs(*ini, group, 0, *canvas);
        scene::recallNetSources(*ini, group, id, devices_);
    }
    refreshAll(*canvas);
    tellWindowsOffTheWall(id, *canvas);
    // The layout write is left for later so that it does not hold up the recall. `startRecall` and
    // `recallStored` flush it when they need the file sooner. Id 0 is no saved scene and gets
    // none.
    if (id > 0)
        layoutWrites_.schedule(group, id, *canvas);
    return SceneRecallResult::Done;
}

// The offline counterpart of `finishRecall`. It needs no job and returns its result directly, but
// it too ends the busy state taken by `startRecall`, on every return.
SceneRecallResult SceneOperations::recallStored(int id, int group, FailureNotice notice) {
    struct EndBusy {
        SceneHost& host;
        ~EndBusy() { host.endBusy(); }
    } endBusy{host_};
    WndMgr* canvas = usableCanvas(group);
    if (!canvas)
        return SceneRecallResult::Refused;
    // Offline the canvas is all there is of the wall: scene 0 (what the wall shows now) is
    // the canvas as it is, and whoever asked for a refresh hears that nothing was read.
    if (id == 0) {
        tell(QStringLiteral("LoadSceneFromDevice"), sceneOperationText("SSceneRefreshDemo"), notice);
        return SceneRecallResult::Done;
    }
    // A scene saved offline never reached a controller: the console's own layout file of it
    // is the scene (a write still waiting goes first).
    layoutWrites_.flush(group, id);
    // The canvas is filled from the file, and each window gets its caption through the callback.
    // Any result other than `Read` ends the recall before attributes or network sources are
    // touched.
    const SceneLayoutFiles::LayoutRead read = layout_.getSceneWindowsFromFile(
        group, id, *canvas, [this](WndObj& w) { host_.updateWndCaption(w); });
    if (read != SceneLayoutFiles::LayoutRead::Read) {
        debugLog(QStringLiteral("RecallSceneFromDevice"),
                 QStringLiteral("scene %1 of group %2: offline, and no usable layout file")
                     .arg(id)
                     .arg(group));
        // A damaged file is named so that the user can find it; in the other case there is no
        // usable file, and the text says that the layout was not stored here.
        const QString text = read == SceneLayoutFiles::LayoutRead::Damaged
                                 ? sceneLayoutDamagedText(id, *layout_.layoutFile(group, id))
                                 : sceneNotStoredText(id);
        tell(QStringLiteral("LoadSceneFromDevice"), text, notice);
        return SceneRecallResult::NotStored;
    }
    if (EncryptIniFile* ini = host_.deviceData()) {
        scene::loadWindowAttrs(*ini, group, id, *canvas);
        scene::saveWindowAttrs(*ini, group, 0, *canvas);
        scene::recallNetSources(*ini, group, id, devices_);
    }
    refreshAll(*canvas);
    tellWindowsOffTheWall(id, *canvas);
    return SceneRecallResult::Done;
}

// Goes to the failure report even when the recall was asked for with `Box`: the recall itself
// succeeded, and this is only a remark about it.
void SceneOperations::tellWindowsOffTheWall(int id, const WndMgr& canvas) {
    const std::vector<int> off = wndIdsOffTheWall(canvas);
    if (!off.empty())
        host_.reportFailure(QStringLiteral("LoadSceneFromDevice"), sceneWindowsOffWallText(id, off));
}

// Returns true when the recall is already done or a job was begun, so true alone does not mean
// that the wall has changed. `done` gets the final result in every case, before the return unless
// a job was started.
bool SceneOperations::recallScene(int id, int group, bool preview, SceneRecallDone done,
                                  FailureNotice notice) {
    const RecallStart start = startRecall(id, group, preview, notice);
    if (start.result) {
        if (done)
            done(*start.result);
        return *start.result == SceneRecallResult::Done;
    }
    // Tested only after `startRecall`, so offline recalls pass the same checks, log entry and busy
    // state as the others.
    if (channel_.offlineMode()) {
        const SceneRecallResult result = recallStored(id, group, notice);
        if (done)
            done(result);
        return result == SceneRecallResult::Done;
    }
    jobs_.run(
        [deviceGroup = start.deviceGroup, id, format2 = start.format2](ControllerChannel& ch) {
            return readSceneFromController(ch, deviceGroup, id, format2);
        },
        [this, id, group, notice, done = std::move(done)](SceneRead read) {
            const SceneRecallResult result = finishRecall(id, group, read, notice);
            if (done)
                done(result);
        },
        &alive_);
    return true;
}

// Group and id are tested before the lookup, because `std::bitset::test` throws for a position
// beyond its size. An impossible scene is simply reported as not lacking.
bool SceneOperations::controllerLacks(int group, int id) const {
    return scene::isValidGroup(group) && id >= 0 && id <= scene::kMaxSceneId &&
           notHeld_[size_t(group)].test(size_t(id));
}

// Adds the user's right to the scene in front of `recallScene`. Without device data the default
// `userPower` is judged instead of skipping the check. Id 0 needs no right, since it only reads
// the wall again.
bool SceneOperations::recallSceneChecked(int id, int group, bool preview, SceneRecallDone done) {
    if (id > 0) {
        const EncryptIniFile* ini = host_.deviceData();
        const QString power =
            ini ? scene::readListAttrs(*ini, group, id).userPower : SceneListAttrs().userPower;
        if (!scene::canCallScene(power, host_.users())) {
            showError(rightsErrorText());
            if (done)
                done(SceneRecallResult::NoRights);
            return false;
        }
    }
    return recallScene(id, group, preview, std::move(done), FailureNotice::Box);
}

// Turns the reply into windows on a canvas that `finishRecall` has just cleared. Of four lines the
// first three are taken as windows; with fewer than two there is none, and the wall stays empty.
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
        // An input whose signal type the host does not know counts as VGA, so each window gets a
        // type and a caption; window 3 is captioned "窗口3--" followed by the type's name.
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

// Captions are renewed before the redraw, so that the picture already shows the new ones.
void SceneOperations::refreshAll(WndMgr& canvas) {
    for (int i = 0; i < canvas.getWndCount(); ++i)
        host_.updateWndCaption(*canvas.getWnd(i));
    canvas.redraw();
}

// Writes the wall to a named scene file. Each existing file with the same id is asked about first,
// and a single "no" ends the save before anything has been written or removed.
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
        // The new file may carry the same name as an old one, perhaps in different case. On a file
        // system that ignores case both are one file, and removing the "old" one would delete what
        // was just written.
        if (old.compare(*fileName, Qt::CaseInsensitive) != 0)
            QFile::remove(folder + old);
    }
    const int deviceGroup = host_.deviceGroupNo(group);
    // Sent directly on the channel, not as a job. The return value speaks for the file, not for
    // the controller's answer.
    SceneCommands(channel_).saveScene(deviceGroup, id);
    host_.addOperationLog(QStringLiteral("SaveScene"), sceneText(deviceGroup, id));
    return true;
}

// Loads a named scene file onto the canvas and then calls the scene of the same id in the
// controller. The id comes from the file name, not from the contents, so a renamed file calls a
// different scene.
bool SceneOperations::loadSceneFile(const QString& fileName, int group) {
    WndMgr* canvas = usableCanvas(group);
    if (!canvas)
        return false;
    const IniFile ini = readXorIniFile(fileName);
    const SceneFingerprint current = host_.fingerprint(group);
    const SceneFingerprint stored = LocalSceneFiles::readFingerprint(ini, current);
    // A file from a wall with another fingerprint is refused before any window is added, and the
    // message describes the wall it was made for.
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

// Writes the `Soft` form, which `recallSoftScene` must read with the same form. False when there
// is no canvas, no path for the id, or the file could not be written.
bool SceneOperations::saveSoftScene(int id, int group) {
    WndMgr* canvas = usableCanvas(group);
    const std::optional<QString> file = local_.softFile(group, id);
    if (!canvas || !file)
        return false;
    const IniFile ini =
        LocalSceneFiles::write(*canvas, host_.fingerprint(group), LocalSceneForm::Soft);
    return writeXorIniFile(ini, *file);
}

// Rebuilds the wall window by window from the console's soft file. File path, group and
// fingerprint are all checked before the first window is closed, so a refusal leaves canvas and
// controller as they were.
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
    // The canvas and the controller are emptied together, so that the windows opened below meet no
    // old ones on either side.
    canvas->setSelected(nullptr);
    canvas->clearWnds();
    commands.closeAllWindows(deviceGroup);
    host_.addOperationLog(QStringLiteral("WindowCloseAll"),
                          QStringLiteral("Group:%1 ").arg(deviceGroup));
    host_.addOperationLog(QStringLiteral("LoadScene"), sceneLoadText(deviceGroup, id));
    commands.prepareSwitch();
    // Pairs `executeSwitch` with the `prepareSwitch` above on every way out of the function, and
    // redraws the canvas afterwards. It is declared after `commands` and is therefore destroyed
    // before it, while the reference still holds.
    struct Finish {
        WindowCommands& c;
        WndMgr& canvas;
        ~Finish() {
            c.executeSwitch();
            canvas.redraw();
        }
    } finish{commands, *canvas};
    // Marks where the file's windows begin, so the loop below opens exactly those that
    // `addWindows` put on the canvas. With 0 before and 4 after, it opens the windows at 0 to 3.
    const int first = canvas->getWndCount();
    LocalSceneFiles::addWindows(*canvas, ini, LocalSceneForm::Soft,
                                [this](WndObj& w) { host_.updateWndCaption(w); });
    for (int i = first; i < canvas->getWndCount(); ++i)
        commands.openWindow(deviceGroup, placementOf(*canvas->getWnd(i)));
    return true;
}

}  // namespace vx
