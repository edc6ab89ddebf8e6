#pragma once
// What the device-data "Config.ini" keeps of the scenes of each wall group: the name lists
// (sections "Scene<g>\Names" and "ChannelModeScene<g>\Names", one key per scene id, "_" for
// the default name) and the scene's own section "Scene<g>\<id>" with its list attributes
// (icon, hot key, quick button, user right, system hot key) and, written by the scene
// attributes, window attributes, matrix routes and network sources. Ids outside 1..255
// (0 for the current wall's section) and names with path or control characters never get
// in: they are dropped or cleaned when read.

#include "scenes/scene_terms.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vx {

class EncryptIniFile;
class UserMgr;

struct SceneEntry {
    int id = 0;
    QString name;
    bool operator==(const SceneEntry&) const = default;
};
using SceneNameList = std::vector<SceneEntry>;

// The list attributes of one scene, with their defaults.
struct SceneListAttrs {
    static constexpr int kDefaultImageIndex = 66;
    int imageIndex = kDefaultImageIndex;
    QString hotKey;
    bool button = false;
    QString userPower = QStringLiteral("{Normal}");
    bool sysHotKey = false;
};

namespace scene {

// "Scene<g>\Names", "ChannelModeScene<g>\Names", "Scene<g>\<id>" and "Scene<g>\".
QString namesSection(int group);
QString channelModeNamesSection(int group);
QString sceneSection(int group, int id);
QString sectionPrefix(int group);
// The group of a section prefix "Scene<g>\" (0 when it holds no number).
int groupOfPrefix(const QString& prefix);

// The entries of a names section sorted by id (stable), "_" spelt out, names cleaned;
// keys that are no id 1..255 are left out.
SceneNameList readNamesSection(const EncryptIniFile& ini, const QString& section);
// Erases the section and writes one key per entry ("_" for a default name).
void writeNamesSection(EncryptIniFile& ini, const QString& section, const SceneNameList& list);

// The entry of an id, or null.
const SceneEntry* findEntry(const SceneNameList& list, int id);
// Sets the name of an id (adding the entry in id order when missing).
void setEntry(SceneNameList& list, int id, const QString& name);
bool removeEntry(SceneNameList& list, int id);
// The id proposed for a new scene: 1 for an empty list, else the last id + 1 as a byte
// (0 becomes 1).
int proposedId(const SceneNameList& list);

SceneListAttrs readListAttrs(const EncryptIniFile& ini, int group, int id);
// Writes the five list keys (UserPower only when `withRights`).
void writeListAttrs(EncryptIniFile& ini, int group, int id, const SceneListAttrs& attrs,
                    bool withRights);

// The scene a line of the controller's scene list names: six fields, the fifth the id
// (1..255), the sixth the name as URL-coded UTF-8 (cleaned; none gives the default name).
// Nothing for another line.
std::optional<SceneEntry> sceneEntryOfListLine(const QString& line);

// Applies the scene names a data sync left ("scenes.txt": lines "<group>.<id>=<name>"): the
// names section of each of the first `groupCount` groups then holds exactly the file's
// entries of that group. Keys that are no group and id are skipped; names are cleaned.
void importSyncSceneNames(EncryptIniFile& ini, const QStringList& lines, int groupCount);

// Who may call a scene whose UserPower is this text, for the current user: empty allows
// everybody; "{Admin}" administrators only; "{Super}" administrators and super users;
// "{Normal}" everybody; any other text is a user name and allows only that user when such an
// account exists.
bool canCallScene(const QString& userPower, const UserMgr& users);
// The same for a user of that mode and name (a remote user).
bool canCallScene(const QString& userPower, int mode, const QString& userName,
                  const UserMgr& users);

}  // namespace scene
}  // namespace vx
