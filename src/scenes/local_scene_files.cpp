/*
 * Names the scene files of a wall group and converts a canvas to and from their ini content.
 * Reading is split in two: readFingerprint tells what wall the file was saved for, and addWindows
 * changes the canvas, so a caller can compare fingerprints first and show mismatchText before a
 * window is touched. The Soft form carries two more keys per window than the Named form, so a file
 * should be read in the form it was written in.
 */
#include "scenes/local_scene_files.h"

#include "foundation/ini/ini_file.h"
#include "foundation/util/file_helpers.h"
#include "scenes/scene_terms.h"
#include "wall/wnd_mgr.h"

#include <QFileInfo>

namespace vx {

namespace {

// Window sections are named by number, so this name cannot clash with one of them.
const QString kSettingSection = QStringLiteral("Setting");

}  // namespace

QString LocalSceneFiles::folder(int group) const {
    if (!scene::isValidGroup(group))
        return {};
    QString base = root_;
    // An empty root stays empty, which gives a relative path instead of one at the file system
    // root. Root "/data" and group 2 give "/data/Scene2/".
    if (!base.isEmpty() && !base.endsWith(u'/'))
        base += u'/';
    return base + QStringLiteral("Scene") + scene::groupSuffix(group) + u'/';
}

QStringList LocalSceneFiles::files(int group) const {
    QStringList names;
    if (!scene::isValidGroup(group))
        return names;
    getFilesByMask(folder(group), QStringLiteral("*.scd"), names);
    // Sorted as text, not by id: "10.Hall.scd" comes before "2.Lobby.scd".
    names.sort(Qt::CaseInsensitive);
    return names;
}

// Builds the path from the numbers alone; the file need not exist.
std::optional<QString> LocalSceneFiles::softFile(int group, int id) const {
    if (!scene::isValidGroup(group) || !scene::isValidSceneId(id))
        return std::nullopt;
    return folder(group) + QString::number(id) + QStringLiteral(".scd");
}

// The id goes first so that idOf can get it back from the file name. The name is tested after
// cleaning, because a name can be non-empty as typed and still clean to nothing.
std::optional<QString> LocalSceneFiles::namedFileName(int id, const QString& name) {
    const QString clean = scene::cleanSceneName(name);
    if (!scene::isValidSceneId(id) || clean.isEmpty())
        return std::nullopt;
    return QString::number(id) + u'.' + clean + QStringLiteral(".scd");
}

QString LocalSceneFiles::idOf(const QString& fileName) {
    return removeAllFileExts(QFileInfo(fileName).fileName());
}

IniFile LocalSceneFiles::write(const WndMgr& canvas, const SceneFingerprint& fp,
                               LocalSceneForm form) {
    IniFile ini;
    ini.writeInteger(kSettingSection, QStringLiteral("xComb"), fp.xComb);
    ini.writeInteger(kSettingSection, QStringLiteral("yComb"), fp.yComb);
    ini.writeInteger(kSettingSection, QStringLiteral("OutResolutionX"), fp.outResolutionX);
    ini.writeInteger(kSettingSection, QStringLiteral("OutResolutionY"), fp.outResolutionY);
    const bool soft = form == LocalSceneForm::Soft;
    // Sections are numbered from 0 without gaps, because addWindows stops at the first number it
    // does not find.
    for (int i = 0; i < canvas.getWndCount(); ++i) {
        const WndObj* w = canvas.getWnd(i);
        const QString s = QString::number(i);
        ini.writeInteger(s, QStringLiteral("wID"), w->wndId);
        ini.writeInteger(s, QStringLiteral("wChannel"), w->channel);
        if (soft)
            ini.writeInteger(s, QStringLiteral("wSubChannel"), w->subChannel);
        // Stored as the enum's number, so reordering SignalType would change the meaning of files
        // already saved.
        ini.writeInteger(s, QStringLiteral("wType"), int(w->wndType));
        ini.writeString(s, QStringLiteral("wCaption"), w->caption);
        ini.writeBool(s, QStringLiteral("ShowCaption"), w->showCaption);
        if (soft)
            ini.writeInteger(s, QStringLiteral("Mode"), int(w->mode));
        ini.writeInteger(s, QStringLiteral("Left"), w->wndRect.left);
        ini.writeInteger(s, QStringLiteral("Top"), w->wndRect.top);
        ini.writeInteger(s, QStringLiteral("Right"), w->wndRect.right);
        ini.writeInteger(s, QStringLiteral("Bottom"), w->wndRect.bottom);
    }
    return ini;
}

// A missing key counts as a match: a file without the "Setting" section gives back the values of
// `current`.
SceneFingerprint LocalSceneFiles::readFingerprint(const IniFile& ini,
                                                  const SceneFingerprint& current) {
    SceneFingerprint fp;
    fp.xComb = ini.readInteger(kSettingSection, QStringLiteral("xComb"), current.xComb);
    fp.yComb = ini.readInteger(kSettingSection, QStringLiteral("yComb"), current.yComb);
    fp.outResolutionX =
        ini.readInteger(kSettingSection, QStringLiteral("OutResolutionX"), current.outResolutionX);
    fp.outResolutionY =
        ini.readInteger(kSettingSection, QStringLiteral("OutResolutionY"), current.outResolutionY);
    return fp;
}

int LocalSceneFiles::addWindows(WndMgr& canvas, const IniFile& ini, LocalSceneForm form,
                                const WindowRefresh& refresh) {
    const bool soft = form == LocalSceneForm::Soft;
    int count = 0;
    // Ends at the first missing section: with sections 0, 1 and 3 two windows are added. Windows
    // already on the canvas stay.
    for (int i = 0; ini.sectionExists(QString::number(i)); ++i, ++count) {
        const QString s = QString::number(i);
        WndObj* w = canvas.addWnd();
        w->wndId = ini.readInteger(s, QStringLiteral("wID"), i + 1);
        w->channel = std::uint8_t(ini.readInteger(s, QStringLiteral("wChannel"), 1));
        if (soft)
            w->subChannel = std::uint8_t(ini.readInteger(s, QStringLiteral("wSubChannel"), 0));
        const int type = ini.readInteger(s, QStringLiteral("wType"), 0);
        // The number comes from a file, so it is range-checked before the cast; anything else
        // becomes NoType.
        w->wndType = type >= 0 && type < kSignalTypeCount ? SignalType(type) : SignalType::NoType;
        w->caption = ini.readString(s, QStringLiteral("wCaption"));
        w->showCaption = ini.readBool(s, QStringLiteral("ShowCaption"), true);
        if (soft) {
            const int mode = ini.readInteger(s, QStringLiteral("Mode"), 0);
            w->mode = mode >= 0 && mode <= int(WndMode::wmSingleCycle) ? WndMode(mode)
                                                                       : WndMode::wmSingle;
        }
        w->wndRect = Rect(ini.readInteger(s, QStringLiteral("Left"), 0),
                          ini.readInteger(s, QStringLiteral("Top"), 0),
                          ini.readInteger(s, QStringLiteral("Right"), 0),
                          ini.readInteger(s, QStringLiteral("Bottom"), 0));
        // Called last, when the window has all its values.
        if (refresh)
            refresh(*w);
    }
    return count;
}

QString LocalSceneFiles::mismatchText(const SceneFingerprint& fp) {
    return QStringLiteral(
               "存入场景的拼接方式为: %1 * %2，\r\n存入场景的输出分辨率为: %3 * "
               "%4。\r\n两者不相符，无法调出场景！")
        .arg(fp.xComb)
        .arg(fp.yComb)
        .arg(fp.outResolutionX)
        .arg(fp.outResolutionY);
}

}  // namespace vx
