#pragma once
// Scene layout files: per controller scene a layout file "<group>.<scene>.dat" and its
// picture "<group>.<scene>.png" in the folder "Sights" of the device data folder. The
// layout holds the wall geometry (section "Setting", LED screens in "LED0", "LED1" ...) and
// one section per window ("0", "1" ... back to front). Files are stored through the scene
// file storage (xor_ini_file.h) and replaced atomically.

#include "foundation/delphi/color.h"
#include "foundation/ini/ini_file.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vx {

class WallCanvasOwner;
class WndMgr;
class WndObj;

// Refreshes a window from its live input channel (caption, signal type and split mode of
// the channel replace the stored ones when the channel exists).
using WindowRefresh = std::function<void(WndObj&)>;

// A canvas's layout at one moment: what its layout file holds and what its picture is
// drawn from. Taking it is cheap; the picture is drawn only when the files are written.
struct SceneLayoutSnapshot {
    IniFile data;  // the layout file's sections
    bool ledWall = false;
    int subRowCount = 0;
    int subColCount = 0;
    TColor desktopColor = 0;
    TColor screenBackColor = 0;
    bool ledDesignMode = false;

    static SceneLayoutSnapshot of(const WndMgr& canvas);
};

class SceneLayoutFiles {
public:
    static constexpr int kPictureWidth = 600;
    static constexpr int kPictureHeight = 400;

    // `deviceFolder`: the device data folder that holds "Sights".
    explicit SceneLayoutFiles(QString deviceFolder) : deviceFolder_(std::move(deviceFolder)) {}
    // The device data folder asked for at each use: it changes when the console learns which
    // controller it talks to.
    explicit SceneLayoutFiles(std::function<QString()> deviceFolder)
        : folderOf_(std::move(deviceFolder)) {}

    QString deviceFolder() const { return folderOf_ ? folderOf_() : deviceFolder_; }
    QString sightsFolder() const;
    // The layout file name without extension; creates the folder. Nothing for a group
    // outside 0..3 or a scene outside 1..255.
    std::optional<QString> sceneFileName(int group, int scene) const;

    // True when the layout file existed and was read into the canvas; a layout that
    // describes no wall (see readSceneData) is not read.
    bool getSceneDataFromFile(int group, int scene, WndMgr& canvas,
                              const WindowRefresh& refresh = {}) const;
    // What a read of a scene's layout file found.
    enum class LayoutRead {
        Read,     // the file's windows (none for an empty scene) are on the canvas
        Missing,  // the scene has no layout file
        Damaged,  // the file is there but is no whole layout (see layoutDamage)
    };
    // The windows of the layout file take the place of the canvas's windows; the wall's
    // geometry stays as it is. With Missing or Damaged the canvas is unchanged.
    LayoutRead getSceneWindowsFromFile(int group, int scene, WndMgr& canvas,
                                       const WindowRefresh& refresh = {}) const;
    // The layout file of a scene (with its extension); nothing outside the valid numbers.
    std::optional<QString> layoutFile(int group, int scene) const;
    // Writes the picture and the layout file; false when either could not be written.
    bool saveSceneSnapAndData(int group, int scene, const WndMgr& canvas) const;
    // The same from a snapshot; `owner` answers the picture's cell questions (may be none).
    bool saveSceneSnapAndData(int group, int scene, const SceneLayoutSnapshot& snapshot,
                              WallCanvasOwner* owner) const;
    // Removes the layout file and the picture of a scene.
    void removeScene(int group, int scene) const;

    // Clears the INI, then writes the canvas's geometry and windows.
    static void writeSceneData(const WndMgr& canvas, IniFile& ini);
    // Rebuilds the canvas's geometry (of its own kind) and windows from the INI. A layout
    // that describes no wall (counts beyond 255, a screen or gap beyond 65535 units, a wall
    // or LED screen beyond 255 such screens) is refused before the canvas changes: false.
    static bool readSceneData(WndMgr& canvas, const IniFile& ini,
                              const WindowRefresh& refresh = {});
    // Why the INI read from a layout file is no whole layout, empty when it is one: every
    // layout begins with its "Setting" section, every section holds all the keys the
    // layout writer gives it, and the counts of window and LED sections the "Setting"
    // section gives (WndCount, LedCount; files of older consoles have none) are those that
    // follow, so a file that is empty, cut short (also between two sections), unreadable (it
    // reads as an empty INI) or not a layout at all is told apart from an empty scene.
    static QString layoutDamage(const IniFile& ini);
    // One controller window command per window of a layout file ("open,..." or "ope2,...").
    static QStringList sceneFileToCmdList(const QString& fileName);
    // The canvas's layout painted at 600 x 400.
    static QImage drawSceneSnapshot(const WndMgr& canvas);
    static QImage drawSceneSnapshot(const SceneLayoutSnapshot& snapshot, WallCanvasOwner* owner);

private:
    QString deviceFolder_;
    std::function<QString()> folderOf_;
};

}  // namespace vx
