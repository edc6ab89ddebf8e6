#pragma once
// The scene operations of the main window: save the wall of a group as a controller scene
// (with its window attributes, matrix routes, network sources, an optional system plan and
// its layout file), recall a controller scene onto the wall, the local scene files (named
// files the operator saves and opens, soft scenes of editions without controller scenes)
// and the group's scene name lists. Every way of recalling a scene ends in recallScene; the
// host's busy counter lets one recall run at a time.
//
// The controller is reached through its command families (scene and window commands). The
// reads that wait for the controller (recall, save, the scene list, rename and delete) run as
// sequences on a DeviceJobs worker; their results are applied later on the window's thread,
// in completions, so the window never waits for the controller. What only the main window
// knows comes through SceneHost.

#include "foundation/lang/resource_texts.h"
#include "scenes/local_scene_files.h"
#include "scenes/scene_attrs.h"
#include "scenes/scene_files.h"
#include "scenes/scene_layout_writes.h"
#include "scenes/scene_store.h"
#include "wall/read_back_windows.h"
#include "wall/signal_type.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <bitset>
#include <functional>
#include <optional>
#include <span>

namespace vx {

class ControllerChannel;
class DeviceJobs;
class EncryptIniFile;
class UserMgr;
class WndMgr;
class WndObj;

struct SceneEdition {
    bool useSoftScene = false;  // scenes live in soft scene files, not in the controller
    bool supportProject = false;
    bool channelVersion = false;  // an edition without scene list
    // Scenes carry who may call them: a scene saved by an administrator is for
    // administrators, one saved by another user for super users and administrators.
    bool userPermits = false;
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
    // Whether the controller reads scenes with crop rectangles ("CAL2"); nothing while it is
    // not known (the recall then asks the controller and tells the answer to
    // sceneFormat2Found).
    virtual std::optional<bool> sceneFormat2() const = 0;
    virtual void sceneFormat2Found(bool) {}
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
    // Tells that an operation went through (the window's status bar), without a box.
    virtual void reportDone(const QString& text) { (void)text; }
};

// How a failure of a scene operation is told: a message box for the operator's own action,
// a report (SceneHost::reportFailure) for a remote call.
enum class FailureNotice { Box, Report };

// NotHeld: the controller refused the scene in every read form it knows (it does not hold it).
// NotStored: without a controller (offline, demo mode) the console holds no layout of the
// scene to show, or its layout file is damaged.
// Busy: another recall or the connection holds the wall; told as the caller's notice says.
enum class SceneRecallResult { Done, Refused, NoRights, NoReply, NotHeld, NotStored, Busy };
using SceneRecallDone = std::function<void(SceneRecallResult)>;
using SceneDone = std::function<void(bool)>;

// What a recall reads from the controller: the scene's window lines in the form the
// controller knows. Made on the worker from plain values; applied on the window's thread.
struct SceneRead {
    int result = -1;  // 0: the lines came with their closing line
    bool format2 = false;
    bool secondRefused = false;  // the second form was refused (or the controller lacks it)
    bool firstRefused = false;
    std::optional<bool> probedFormat2;  // what the controller said when it was asked
    QStringList lines;
};
// The reads of one recall over `channel` ("CAL2" twice at most, then "CALL"), asking the
// controller first whether it knows the second form when `format2` is not known. They wait
// for the controller: for workers (a DeviceJobs sequence's channel).
SceneRead readSceneFromController(ControllerChannel& channel, int deviceGroup, int id,
                                  std::optional<bool> format2);

// The registered texts of the scene operations (for the language files).
std::span<const RegisteredText> sceneOperationTexts();
// "是": a scene list's mark for a scene with a button.
QString sceneListYesText();
// "The controller does not hold scene %d" in the current language.
QString sceneNotHeldText(int id);
// A typed scene number that is none (0, 256 and above); a number cleared (half a second
// without a key) before its Enter came.
QString typedSceneNotValidText(const QString& typed);
QString typedSceneLateText(const QString& typed);
// A scene saved: in the controller, or (without one, or as the edition keeps scenes) on this
// computer.
QString sceneSavedText(int id, const QString& name, bool inController);
// "This console holds no layout of scene %d" (a recall without a controller).
QString sceneNotStoredText(int id);
// "The layout file %s of scene %d is damaged" (a recall without a controller).
QString sceneLayoutDamagedText(int id, const QString& file);
// "Scene %d was not stored on this computer: %s cannot be written" (a save whose files
// could not be written).
QString sceneNotSavedHereText(int id, const QString& file);
// "The controller did not answer: scene %d was not recalled" (scene 0: the wall was not
// refreshed) in the current language.
QString sceneNoReplyText(int id);
// "Scene %d was not saved: a connection or a recall runs" in the current language.
QString sceneSaveBusyText(int id);
// A recall refused while another recall or the connection holds the wall.
QString sceneRecallBusyText(int id);
// A system-wide hot key of a scene that the system did not give to the console.
QString sceneHotKeyTakenText(const QString& key, int id);
// A system hot key that is a typing or editing key alone, not offered to the system.
QString sceneHotKeyTypingKeyText(const QString& key, int id);
// "保存%s失败，请检查通讯设置与连接！": the scene of that name could not be stored.
QString sceneSaveFailedText(const QString& name);
// The windows of scene `id` (0: of the wall's read-back) that lie wholly outside the wall as
// it is set up now, by id (the first twenty, then their count).
QString sceneWindowsOffWallText(int id, const std::vector<int>& wndIds);

class SceneOperations {
public:
    // `jobs` runs the controller reads (the device manager's shared worker, or one the owner
    // cancels); `channel` is the same link, for the frames that are only queued.
    SceneOperations(ControllerChannel& channel, DeviceJobs& jobs, SceneHost& host,
                    SceneRouteDevices& devices, SceneLayoutFiles layoutFiles,
                    LocalSceneFiles localFiles, SceneEdition edition = {});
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
    DeviceJobs& jobs() { return jobs_; }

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
    // `done(false)` (nothing changed) when the controller did not answer. The list is read on
    // the worker; `done` runs later on the window's thread.
    void syncSceneListFromDevice(int group, SceneDone done);
    // Generation 3: names or deletes a scene in the controller; `done(true)` when it
    // confirmed. Read on the worker; `done` runs later.
    void renameInController(int id, int group, const QString& name, SceneDone done);
    void deleteInController(int id, int group, SceneDone done);
    // Deletes the console's data of a scene: its section, soft scene file and list entry
    // (the controller's copy and the layout files stay).
    void deleteSceneData(int group, int id);
    // Removes a scene's soft scene file, layout file and picture (also one still waiting to
    // be written).
    void removeSceneFiles(int group, int id);

    // --- Controller scenes --------------------------------------------------------------
    // Stores the group's wall as scene `id` (1..255): the controller's store (and its name,
    // generation 3) runs on the worker, the console's data follow in the completion, with the
    // wall as it is then, and are on the disk before it ends. `done(false)` after the failure
    // (also of the console's own files) was told as `notice` says. Refused while the host is
    // busy (a connection, whose first-start question may be open, or a recall runs). False
    // when refused at once (`done` was called).
    bool saveSceneToDevice(int id, const QString& name, int group, bool alsoAsPlan,
                           FailureNotice notice = FailureNotice::Box, SceneDone done = {});
    // Recalls scene `id` (0: the windows the controller shows now) onto the group's wall.
    // Busy (told as `notice` says, nothing sent, nothing logged) while the host is busy (its
    // busy counter is held until a recall ends); Refused for a group that may not be used, or
    // when the preview is not confirmed; NoReply, with the wall left
    // as it was, when the controller gave no list; NotHeld when the controller lacks the
    // scene. NoReply is told as `notice` says; NotHeld is reported without a box, whoever
    // asked. The read runs on the worker and the wall is filled in the completion; `done` gets
    // the result (at once for a refusal). False when refused at once.
    // Without a controller (offline, demo mode) nothing is read: the wall takes the windows
    // of the layout file the console stored with the scene (scene 0 is the wall as it is),
    // at once; a scene without one is NotStored, told as `notice` says.
    bool recallScene(int id, int group, bool preview, SceneRecallDone done = {},
                     FailureNotice notice = FailureNotice::Report);
    // Whether the connected controller refused to list the scene at its last recall (the
    // scene list marks it); a recall that lists it clears the mark.
    bool controllerLacks(int group, int id) const;

    // recallScene for the current user, who asked for it: a scene whose user right does not
    // admit the user is not recalled (NoRights, with the rights box); failures are told in a
    // box.
    bool recallSceneChecked(int id, int group, bool preview, SceneRecallDone done = {});

    // --- Local scene files --------------------------------------------------------------
    // Writes a named scene file ("<id>.<name>.scd") of the group and asks the controller to
    // store the scene. False when the operator kept an existing file or writing failed.
    bool saveSceneFile(int id, const QString& name, int group);
    // Applies a named scene file to the group's wall and asks the controller to recall it.
    bool loadSceneFile(const QString& fileName, int group);
    bool saveSoftScene(int id, int group);
    bool recallSoftScene(int id, int group);

private:
    // The checks and preparation of a recall: nothing to read when it ended here (`result`
    // set: refused, or a soft scene applied); else the busy counter is held and the read
    // below is due.
    struct RecallStart {
        std::optional<SceneRecallResult> result;
        int deviceGroup = 0;
        std::optional<bool> format2;
    };
    RecallStart startRecall(int id, int group, bool preview, FailureNotice notice);
    // The group's name list becomes the controller's list (its "RLST" lines).
    void applySceneList(int group, const QStringList& lines);
    // Applies what the read brought and gives the busy counter back; a recall that did not
    // happen is told as `notice` says (a controller that lacks the scene: reported).
    SceneRecallResult finishRecall(int id, int group, const SceneRead& read,
                                   FailureNotice notice);
    // Tells a failure in a box, or reports it under `tag`.
    void tell(const QString& tag, const QString& text, FailureNotice notice);
    // A recall without a controller: the stored layout's windows; gives the busy counter back.
    SceneRecallResult recallStored(int id, int group, FailureNotice notice);
    // What the controller said to a store: saveSceneWait's result and, generation 3, the
    // rename's.
    struct SaveOutcome {
        int stored = -1;
        int renamed = 0;
    };
    // The controller's store and, generation 3, its name for the scene.
    static SaveOutcome storeInController(ControllerChannel& channel, int deviceGroup, int id,
                                         const QString& name, bool named);
    bool finishSave(int id, int group, const QString& name, bool alsoAsPlan,
                    FailureNotice notice, const std::optional<SaveOutcome>& outcome);
    WndMgr* usableCanvas(int group) const;
    void fillFromLines(WndMgr& canvas, const QStringList& lines, bool format2);
    void refreshAll(WndMgr& canvas);
    // Reports the windows of the recalled scene that lie outside the wall (they are kept).
    void tellWindowsOffTheWall(int id, const WndMgr& canvas);
    void saveSceneData(int id, int group);

    ControllerChannel& channel_;
    DeviceJobs& jobs_;
    SceneHost& host_;
    SceneRouteDevices& devices_;
    SceneLayoutFiles layout_;
    LocalSceneFiles local_;
    SceneEdition edition_;
    std::array<SceneNameList, scene::kGroupCount> names_;
    std::array<SceneNameList, scene::kGroupCount> channelModeNames_;
    std::array<std::bitset<256>, scene::kGroupCount> notHeld_;
    DeferredLayoutWrites layoutWrites_;
    // The receiver of the worker's completions: they are dropped once this object is gone.
    QObject alive_;
};

}  // namespace vx
