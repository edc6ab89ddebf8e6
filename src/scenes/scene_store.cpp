/*
 * Turns the scene data of an ini file into in-memory lists and attribute records and back, and
 * decides who may call a scene. The functions keep no state of their own: the caller owns the file
 * and the list. A name list is normally read, edited in memory and then written back whole, and
 * edits reach the ini object only with that write. Finding the insert place and proposing an id
 * both rely on the ascending id order that reading establishes.
 */
#include "scenes/scene_store.h"

#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/link/scene_name_coding.h"
#include "foundation/users/user_mgr.h"

#include <algorithm>

namespace vx::scene {

QString namesSection(int group) {
    return QStringLiteral("Scene") + groupSuffix(group) + QStringLiteral("\\Names");
}

QString channelModeNamesSection(int group) {
    return QStringLiteral("ChannelModeScene") + groupSuffix(group) + QStringLiteral("\\Names");
}

QString sectionPrefix(int group) {
    return QStringLiteral("Scene") + groupSuffix(group) + u'\\';
}

QString sceneSection(int group, int id) {
    return sectionPrefix(group) + QString::number(id);
}

// Expects the bare prefix: since all backslashes go, the id of a full section would join the group
// digits ("Scene2\5" becomes "25"). A result of 0 can mean group 0 or an unusable text.
int groupOfPrefix(const QString& prefix) {
    QString t = prefix;
    t.remove(u'\\');
    t.remove(QStringLiteral("Scene"));
    bool ok = false;
    const int g = t.toInt(&ok);
    return ok && isValidGroup(g) ? g : 0;
}

SceneNameList readNamesSection(const EncryptIniFile& ini, const QString& section) {
    SceneNameList out;
    for (const QString& key : ini.keys(section)) {
        const std::optional<int> id = parseSceneId(key.trimmed());
        if (!id)
            continue;
        // The value is read with the untrimmed key, as the file spells it; only the id check uses
        // the trimmed form.
        out.push_back({*id, cleanSceneName(shownSceneName(*id, ini.readString(section, key)))});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const SceneEntry& a, const SceneEntry& b) { return a.id < b.id; });
    return out;
}

void writeNamesSection(EncryptIniFile& ini, const QString& section, const SceneNameList& list) {
    // Erasing first makes entries removed from the list vanish from the file too.
    ini.eraseSection(section);
    for (const SceneEntry& e : list) {
        if (isValidSceneId(e.id))
            ini.writeString(section, QString::number(e.id), storedSceneName(e.id, e.name));
    }
}

// The pointer refers into the vector, so adding or removing entries can invalidate it.
const SceneEntry* findEntry(const SceneNameList& list, int id) {
    const auto it =
        std::find_if(list.begin(), list.end(), [id](const SceneEntry& e) { return e.id == id; });
    return it == list.end() ? nullptr : &*it;
}

void setEntry(SceneNameList& list, int id, const QString& name) {
    for (SceneEntry& e : list) {
        if (e.id == id) {
            e.name = name;
            return;
        }
    }
    // Inserting before the first larger id keeps the list sorted: 5 added to 1, 3, 7 lands before
    // 7.
    const auto at =
        std::find_if(list.begin(), list.end(), [id](const SceneEntry& e) { return e.id > id; });
    list.insert(at, SceneEntry{id, name});
}

bool removeEntry(SceneNameList& list, int id) {
    const auto it =
        std::find_if(list.begin(), list.end(), [id](const SceneEntry& e) { return e.id == id; });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

int proposedId(const SceneNameList& list) {
    if (list.empty())
        return 1;
    // Gaps are not filled: 1, 2, 9 gives 10. After 255 the mask yields 0, hence 1, without a look
    // at whether 1 is taken.
    const int next = (list.back().id + 1) & 0xFF;
    return next == 0 ? 1 : next;
}

SceneListAttrs readListAttrs(const EncryptIniFile& ini, int group, int id) {
    const QString s = sceneSection(group, id);
    SceneListAttrs a;
    a.imageIndex = ini.readInteger(s, QStringLiteral("ImageIndex"), a.imageIndex);
    a.hotKey = ini.readString(s, QStringLiteral("HotKey"));
    a.button = ini.readBool(s, QStringLiteral("Button"), false);
    a.userPower = ini.readString(s, QStringLiteral("UserPower"), a.userPower);
    a.sysHotKey = ini.readBool(s, QStringLiteral("SysHotKey"), false);
    return a;
}

void writeListAttrs(EncryptIniFile& ini, int group, int id, const SceneListAttrs& a,
                    bool withRights) {
    const QString s = sceneSection(group, id);
    ini.writeBool(s, QStringLiteral("SysHotKey"), a.sysHotKey);
    ini.writeInteger(s, QStringLiteral("ImageIndex"), a.imageIndex);
    ini.writeBool(s, QStringLiteral("Button"), a.button);
    ini.writeString(s, QStringLiteral("HotKey"), a.hotKey);
    // Without rights the stored UserPower stays as it was.
    if (withRights)
        ini.writeString(s, QStringLiteral("UserPower"), a.userPower);
}

std::optional<SceneEntry> sceneEntryOfListLine(const QString& line) {
    const QStringList f = line.split(u',');
    if (f.size() != 6)
        return std::nullopt;
    const std::optional<int> id = parseSceneId(f[4].trimmed());
    if (!id)
        return std::nullopt;
    // A name that cannot be decoded counts as empty and so gets the default name below.
    const QString name = cleanSceneName(urlDecodeUTF8(f[5]).value_or(QString()));
    return SceneEntry{*id, name.isEmpty() ? defaultSceneName(*id) : name};
}

void importSyncSceneNames(EncryptIniFile& ini, const QStringList& lines, int groupCount) {
    for (int g = 0; g < std::min(groupCount, kGroupCount); ++g) {
        SceneNameList list;
        // The dot belongs to the prefix so that group 1 does not also take keys such as "10.3".
        const QString prefix = QString::number(g) + u'.';
        for (const QString& line : lines) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq < 0)
                continue;
            const QString key = line.left(eq).trimmed();
            if (!key.startsWith(prefix))
                continue;
            const std::optional<int> id = parseSceneId(key.mid(prefix.size()));
            if (!id)
                continue;
            // Only the first equals sign separates: "0.12=A=B" gives group 0, id 12 and "A=B"
            // before cleaning. For a repeated id the last line wins.
            const QString name = cleanSceneName(line.mid(eq + 1));
            setEntry(list, *id, name.isEmpty() ? defaultSceneName(*id) : name);
        }
        // Written even when no line matched, which empties that group's section.
        writeNamesSection(ini, namesSection(g), list);
    }
}

bool canCallScene(const QString& userPower, const UserMgr& users) {
    return canCallScene(userPower, users.CurrentUserMode, users.CurrentUser, users);
}

bool canCallScene(const QString& userPower, int mode, const QString& userName,
                  const UserMgr& users) {
    if (userPower.isEmpty())
        return true;
    if (userPower.compare(u"{Admin}", Qt::CaseInsensitive) == 0)
        return mode == 0;
    if (userPower.compare(u"{Super}", Qt::CaseInsensitive) == 0)
        return mode == 0 || mode == 1;
    if (userPower.compare(u"{Normal}", Qt::CaseInsensitive) == 0)
        return true;
    // A scene bound to a user name refuses administrators as well, unless the name is their own;
    // once the account is gone, nobody passes.
    return users.indexOf(userPower) >= 0 &&
           userName.compare(userPower, Qt::CaseInsensitive) == 0;
}

}  // namespace vx::scene
