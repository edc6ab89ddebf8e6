#pragma once
// The scene operations of the main window: save the wall of a group as a controller scene
// (with its window attributes, matrix routes, network sources, an optional system plan and
// its layout file), recall a controller scene onto the wall, the local scene files (named
// files the operator saves and opens, soft scenes of editions without controller scenes)
// and the group's scene name lists. Every way of recalling a scene ends in
// recallSceneFromDevice; the host's busy counter lets one recall run at a time.
//
// The controller is reached through its command families (scene and window commands) on
// the device manager's channel; what only the main window knows comes through SceneHost.

#include "foundation/lang/resource_texts.h"
#include "scenes/local_scene_files.h"
#include "scenes/scene_attrs.h"
#include "scenes/scene_files.h"
#include "scenes/scene_layout_writes.h"
#include "scenes/scene_store.h"
#include "wall/read_back_windows.h"
#include "wall/signal_type.h"

#include <QString>
#include <array>
#include <bitset>
#include <optional>
#include <span>

namespace vx {

class ControllerChannel;
class EncryptIniFile;
class UserMgr;
class WndMgr;
class WndObj;

struct SceneEdition {
    bool useSoftScene = false;  // scenes live in soft scene files, not in the controller
    bool supportProject = false;
    bool channelVersion = false;  // an edition without scene list
};

class SceneHost {
public:
    virtual ~SceneHost() = default;
    virtual WndMgr* canvas(int group) const = 0;
    virtual int currentGroup() const = 0;
    virtual bool isGroupValid(int group) const = 0;
    // The controller group number of a wall group (group + 1 with groups, else 0).
    virtual int deviceGroupNo(int group) const = 0;
    virtual bool isBusy() const = 0;
    virtual void beginBusy() = 0;
    virtual void endBusy() = 0;
    // 1, 2 or 3; generation 3 keeps scene names itself.
    virtual int controllerGeneration() const = 0;
    // The controller reads scenes with crop rectangles ("CAL2").
    virtual bool sceneFormat2() = 0;
    // The signal type of the input channel with that number; nothing when there is none.
    virtual std::optional<SignalType> channelSignalType(int channel) const = 0;
    // Whether the controller has an input channel, for the windows of a scene read back; an
    // empty check while the inputs are not known.
    virtual ReadBackInputCheck inputCheck() const { return {}; }
    // Caption, signal type and split mode from the window's live input channel.
    virtual void updateWndCaption(WndObj& wnd) = 0;
    virtual void addOperationLog(const QString& tag, const QString& text) = 0;
    virtual SceneFingerprint fingerprint(int group) const = 0;
    // The device-data "Config.ini"; null while no device folder is open.
    virtual EncryptIniFile* deviceData() const = 0;
    virtual const UserMgr& users() const = 0;
    // Closes every window of a group on the wall and the controller.
    virtual void closeAllWindows(int group) = 0;
    // The scene list of a group was changed; `newId` is the scene just saved (0: none).
    virtual void sceneListChanged(int group, int newId) = 0;
    // Creates or replaces the system plan of a scene; false when it was not saved.
    virtual bool saveSceneAsPlan(int id, int group, const QString& planName) = 0;
    // The controller listed the scenes of a group (`ids`: the ids 1..255 it holds); plans of
    // scenes it no longer holds go.
    virtual void controllerScenesListed(int group, const std::bitset<256>& ids) {}
    // Shows the scene's preview; true when the operator confirmed.
    virtual bool confirmScenePreview(int id, int group) = 0;
    // Tells of a failure without a box and without waiting (the window's status bar and the
    // operation log): the way for failures a remote call, a timer or an alarm may meet.
    virtual void reportFailure(const QString& tag, const QString& text) { addOperationLog(tag, text); }
};

// How a failure of a scene operation is told: a message box for the operator's own action,
// a report (SceneHost::reportFailure) for a remote call.
enum class FailureNotice { Box, Report };

// NotHeld: the controller refused the scene in every read form it knows (it does not hold it).
enum class SceneRecallResult { Done, Refused, NoRights, NoReply, NotHeld };

// The registered texts of the scene operations (for the language files).
std::span<const RegisteredText> sceneOperationTexts();
// "是": a scene list's mark for a scene with a button.
QString sceneListYesText();
// "The controller does not hold scene %d" in the current language.
QString sceneNotHeldText(int id);
// "保存%s失败，请检查通讯设置与连接！": the scene of that name could not be stored.
QString sceneSaveFailedText(const QString& name);

class SceneOperations {
public:
    SceneOperations(ControllerChannel& channel, SceneHost& host, SceneRouteDevices& devices,
                    SceneLayoutFiles layoutFiles, LocalSceneFiles localFiles,
                    SceneEdition edition = {});
    // Writes the layout files still waiting.
    ~SceneOperations();
    SceneOperations(const SceneOperations&) = delete;
    SceneOperations& operator=(const SceneOperations&) = delete;

    const SceneEdition& edition() const { return edition_; }
    const SceneLayoutFiles& layoutFiles() const { return layout_; }
    const LocalSceneFiles& localFiles() const { return local_; }
    // The layout files and pictures recalls leave behind, written shortly after each
    // recall; flush() before reading the layout files from outside (a backup).
    DeferredLayoutWrites& layoutWrites() { return layoutWrites_; }
    SceneHost& host() { return host_; }
    SceneRouteDevices& devices() { return devices_; }
    ControllerChannel& channel() { return channel_; }

    // --- Name lists ---------------------------------------------------------------------
    SceneNameList& names(int group);
    SceneNameList& channelModeNames(int group);
    // Reads both lists of a group from the device data.
    void readNames(int group);
    // Writes both lists of a group to the device data.
    void saveSceneNames(int group);
    // The name of an id in the group's list, or the default name.
    QString sceneName(int group, int id) const;

    // Generation 3: the group's name list becomes the controller's list; scenes the
    // controller no longer holds lose their section, soft scene file and layout files.
    // False (nothing changed) when the controller did not answer.
    bool syncSceneListFromDevice(int group);
    // Deletes the console's data of a scene: its section, soft scene file and list entry
    // (the controller's copy and the layout files stay).
    void deleteSceneData(int group, int id);
    // Removes a scene's soft scene file, layout file and picture (also one still waiting to
    // be written).
    void removeSceneFiles(int group, int id);

    // --- Controller scenes --------------------------------------------------------------
    // Stores the group's wall as scene `id` (1..255). False after the failure was told as
    // `notice` says.
    bool saveSceneToDevice(int id, const QString& name, int group, bool alsoAsPlan,
                           FailureNotice notice = FailureNotice::Box);
    // Recalls scene `id` (0: the windows the controller shows now) onto the group's wall.
    // Refused while busy, for a group that may not be used, or when the preview is not
    // confirmed; NoReply, with the wall left as it was, when the controller gave no list;
    // NotHeld, reported without a box (whoever asked), when the controller lacks the scene.
    SceneRecallResult recallScene(int id, int group, bool preview);
    bool recallSceneFromDevice(int id, int group, bool preview) {
        return recallScene(id, group, preview) == SceneRecallResult::Done;
    }
    // Whether the connected controller refused to list the scene at its last recall (the
    // scene list marks it); a recall that lists it clears the mark.
    bool controllerLacks(int group, int id) const;

    // recallScene for the current user: a scene whose user right does not admit the user
    // is not recalled (NoRights, with the rights box).
    SceneRecallResult recallSceneChecked(int id, int group, bool preview);

    // --- Local scene files --------------------------------------------------------------
    // Writes a named scene file ("<id>.<name>.scd") of the group and asks the controller to
    // store the scene. False when the operator kept an existing file or writing failed.
    bool saveSceneFile(int id, const QString& name, int group);
    // Applies a named scene file to the group's wall and asks the controller to recall it.
    bool loadSceneFile(const QString& fileName, int group);
    bool saveSoftScene(int id, int group);
    bool recallSoftScene(int id, int group);

private:
    WndMgr* usableCanvas(int group) const;
    void fillFromLines(WndMgr& canvas, const QStringList& lines, bool format2);
    void refreshAll(WndMgr& canvas);
    void saveSceneData(int id, int group);

    ControllerChannel& channel_;
    SceneHost& host_;
    SceneRouteDevices& devices_;
    SceneLayoutFiles layout_;
    LocalSceneFiles local_;
    SceneEdition edition_;
    std::array<SceneNameList, scene::kGroupCount> names_;
    std::array<SceneNameList, scene::kGroupCount> channelModeNames_;
    std::array<std::bitset<256>, scene::kGroupCount> notHeld_;
    DeferredLayoutWrites layoutWrites_;
};

}  // namespace vx
