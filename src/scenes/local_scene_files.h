#pragma once
// Local scene files of the main window, one folder per wall group beside the executable
// ("Scene", "Scene1", "Scene2", "Scene3"): named scene files "<id>.<name>.scd" that the
// operator saves and opens by hand, and soft scene files "<id>.scd" that editions without
// controller scenes keep instead. Section "Setting" holds the group's fingerprint (screen
// columns and rows as the controller reports them, output resolution); a file is applied
// only to a group with the same fingerprint. Window sections "0", "1" ... as in layout files,
// without crop.

#include "scenes/scene_files.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vx {

class IniFile;
class WndMgr;

struct SceneFingerprint {
    int xComb = 0;
    int yComb = 0;
    int outResolutionX = 0;
    int outResolutionY = 0;
    bool operator==(const SceneFingerprint&) const = default;
};

enum class LocalSceneForm { Named, Soft };

class LocalSceneFiles {
public:
    // `root`: the folder that holds the scene folders (the data root).
    explicit LocalSceneFiles(QString root) : root_(std::move(root)) {}

    // "<root>/Scene<suffix>/"; empty for a group outside 0..3.
    QString folder(int group) const;
    // The "*.scd" file names of the group's folder, sorted.
    QStringList files(int group) const;
    // The soft scene file of an id; nothing for a bad group or id.
    std::optional<QString> softFile(int group, int id) const;
    // "<id>.<name>.scd" from an id and an operator's name (cleaned); nothing for a bad id or
    // a name that cleans to nothing.
    static std::optional<QString> namedFileName(int id, const QString& name);
    // A file name (any folder) without folder and every extension: "7.Lobby.scd" -> "7".
    static QString idOf(const QString& fileName);

    static IniFile write(const WndMgr& canvas, const SceneFingerprint& fingerprint,
                         LocalSceneForm form);
    // The stored fingerprint, each value defaulting to the given one.
    static SceneFingerprint readFingerprint(const IniFile& ini, const SceneFingerprint& current);
    // Appends the file's windows to the canvas; returns how many.
    static int addWindows(WndMgr& canvas, const IniFile& ini, LocalSceneForm form,
                          const WindowRefresh& refresh = {});
    // The error text for a fingerprint that does not match the group.
    static QString mismatchText(const SceneFingerprint& stored);

private:
    QString root_;
};

}  // namespace vx
