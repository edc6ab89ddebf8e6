/*
 * Walks the plug-in folder and sorts what it finds into files that may be loaded and paths refused
 * with a reason. scanPluginFolder first judges the folder itself and the real folders above it,
 * then takes folders from a stack, opens each one, checks it through the open descriptor and lists
 * it through that same descriptor. One entry budget is shared by the whole walk, and listFolder
 * counts it down. pluginFileRefusal makes the file checks alone, for a caller that has a single
 * path and no walk.
 */
#include "foundation/plugins/plugin_files.h"

#include "foundation/app/data_root.h"
#include "foundation/delphi/format_text.h"
#include "foundation/lang/text_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

constexpr TranslatedText kPluginTexts[] = {
    {"sPlugin_NotLoaded", u"插件 %s 未加载：%s", "The plug-in %s was not loaded: %s"},
    {"sPlugin_FolderIsLink", u"插件文件夹 %s 是一个链接", "the plug-in folder %s is a link"},
    {"sPlugin_NotRegularFile", u"它是链接、管道或设备，不是普通文件",
     "it is a link, a pipe or a device, not a regular file"},
    {"sPlugin_LinkToFolder", u"它是指向文件夹的链接，链接不会被跟随",
     "it is a link to a folder, and links are not followed"},
    {"sPlugin_ForeignOwner", u"%s 属于另一个用户", "%s belongs to another user"},
    {"sPlugin_WritableByOthers", u"%s 可被其他用户修改", "%s can be changed by other users"},
    {"sPlugin_TooDeep", u"文件夹层次超过 %d 层", "the folders lie deeper than %d levels"},
    {"sPlugin_TooMany", u"插件文件夹中的条目超过 %d 个", "the plug-in folder holds more than %d entries"},
    {"sPlugin_Unreadable", u"无法读取 %s", "%s cannot be read"},
    {"sPlugin_LoadFailed", u"加载插件%s失败！%s", "Loading the plug-in %s failed! %s"},
    {"sPlugin_NoEntry", u"它没有导出 GetIPlugin", "it does not export GetIPlugin"},
    {"sPlugin_EntryThrew", u"它的 GetIPlugin 出错", "its GetIPlugin raised an error"},
    {"sPlugin_EntryEmpty", u"它的 GetIPlugin 没有返回插件", "its GetIPlugin returned no plug-in"},
    {"sPlugin_LibraryError", u"系统无法加载它（%s）", "the system could not load it (%s)"},
};
std::once_flag gPluginTextsRegistered;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Why a file or folder with these attributes cannot be trusted; empty when it can.
// `stickyRootAllowed`: a folder owned by root with the sticky bit may be writable by all.
QString distrust(const QString& path, const struct stat& st, bool stickyRootAllowed) {
    const uid_t self = geteuid();
    if (st.st_uid != 0 && st.st_uid != self)
        return delphiFormat(pluginText("sPlugin_ForeignOwner"), {path});
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        // The sticky bit keeps users from renaming or deleting each other's entries, so such a
        // folder may stand above the plug-in folder. For example, a root folder with mode 1777
        // passes when stickyRootAllowed is true and is refused when it is false. Mode 0775 without
        // the sticky bit is refused in both cases, because write access for the group counts too.
        const bool sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && st.st_uid == 0;
        if (!(stickyRootAllowed && sticky))
            return delphiFormat(pluginText("sPlugin_WritableByOthers"), {path});
    }
    return {};
}

// The folders above the plug-in folder (its real path's ancestors, up to "/").
QString distrustAncestors(const QString& folder) {
    // Links above the plug-in folder are resolved here, so the owners and modes checked are those
    // of the real folders. For /opt/app/plugins with no links the loop checks /opt/app, then /opt,
    // then "/".
    QString parent = QFileInfo(QFileInfo(folder).absolutePath()).canonicalFilePath();
    for (int guard = 0; !parent.isEmpty() && guard < 4096; ++guard) {
        struct stat st {};
        if (::stat(native(parent).constData(), &st) != 0)
            return delphiFormat(pluginText("sPlugin_Unreadable"), {parent});
        const QString why = distrust(parent, st, true);
        if (!why.isEmpty())
            return why;
        if (parent == QStringLiteral("/"))
            break;
        parent = QFileInfo(parent).absolutePath();
    }
    return {};
}

struct Entry {
    QString name;
    struct stat st;
};

// The entries of an open folder, without following links, in name order.
bool listFolder(int dirFd, std::vector<Entry>& out, int& budget) {
    // closedir closes the descriptor its stream was opened on. The stream therefore gets a copy,
    // and dirFd stays open for fstatat and for the caller, who closes it.
    const int fd = ::dup(dirFd);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        // The budget goes below zero only at the first entry over the limit: starting from 100000,
        // the 100001st entry makes it -1. The entries read before that are still returned, and the
        // caller tells from the negative budget that the walk was cut.
        if (--budget < 0)
            break;
        Entry entry;
        entry.name = QFile::decodeName(e->d_name);
        // The attributes are those of a link itself, not of its target, so the caller can tell
        // links apart. An entry that is gone by now is passed over without a message.
        if (::fstatat(dirFd, e->d_name, &entry.st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        out.push_back(std::move(entry));
    }
    ::closedir(dir);
    // readdir promises no order. Sorting by name makes the load order, and so the plug-ins'
    // indexes, the same from one start to the next.
    std::sort(out.begin(), out.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

bool isPluginName(const QString& name) {
    return name.endsWith(QStringLiteral(".vxpl"), Qt::CaseInsensitive);
}

}  // namespace

QString pluginText(const char* name) {
    return tableText(kPluginTexts, gPluginTextsRegistered, name);
}

QString pluginDir() {
    return appFile(QStringLiteral("plugins"));
}

PluginScan scanPluginFolder(const QString& folder) {
    PluginScan scan;
    // cleanPath also drops a trailing slash. With the slash left on, lstat would follow a link and
    // the link test below would not see it.
    const QString top = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    struct stat topSt {};
    if (::lstat(native(top).constData(), &topSt) != 0)
        return scan;  // no plug-in folder: nothing to load
    auto refuseAll = [&](const QString& why) { scan.refused.push_back({top, why}); };
    if (S_ISLNK(topSt.st_mode)) {
        refuseAll(delphiFormat(pluginText("sPlugin_FolderIsLink"), {top}));
        return scan;
    }
    if (!S_ISDIR(topSt.st_mode))
        return scan;
    if (const QString why = distrustAncestors(top); !why.isEmpty()) {
        refuseAll(why);
        return scan;
    }

    // Depth first without recursion: a stack of folders still to walk, each with its depth.
    struct Pending {
        QString path;
        int depth;
    };
    std::vector<Pending> stack{{top, 0}};
    // Folders are known by device and inode, not by path, so a folder that can be reached by two
    // paths is walked once.
    std::set<std::pair<dev_t, ino_t>> seen;
    int budget = kMaxPluginFolderEntries;
    while (!stack.empty()) {
        const Pending current = std::move(stack.back());
        stack.pop_back();
        // If the folder was replaced by a link since it was listed, O_NOFOLLOW makes the open fail
        // and the path is refused. The checks after this use the descriptor, so they judge the
        // very folder that is then listed.
        const int fd = ::open(native(current.path).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            scan.refused.push_back(
                {current.path, delphiFormat(pluginText("sPlugin_Unreadable"), {current.path})});
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !seen.insert({st.st_dev, st.st_ino}).second) {
            ::close(fd);
            continue;
        }
        if (const QString why = distrust(current.path, st, false); !why.isEmpty()) {
            ::close(fd);
            scan.refused.push_back({current.path, why});
            continue;
        }
        std::vector<Entry> entries;
        const bool listed = listFolder(fd, entries, budget);
        ::close(fd);
        if (!listed) {
            scan.refused.push_back(
                {current.path, delphiFormat(pluginText("sPlugin_Unreadable"), {current.path})});
            continue;
        }
        std::vector<Pending> folders;
        for (const Entry& e : entries) {
            const QString path = current.path + u'/' + e.name;
            if (S_ISDIR(e.st.st_mode)) {
                // The plug-in folder has depth 0, so with a limit of 64 a folder at depth 64 is
                // still walked and its sub-folders are refused.
                if (current.depth + 1 > kMaxPluginFolderDepth)
                    scan.refused.push_back(
                        {path, delphiFormat(pluginText("sPlugin_TooDeep"),
                                            {kMaxPluginFolderDepth})});
                else
                    folders.push_back({path, current.depth + 1});
                continue;
            }
            // A link to a folder would hide the plug-ins in it without a word.
            if (S_ISLNK(e.st.st_mode)) {
                struct stat target {};
                // stat follows the link, unlike the attributes in the entry. A link to a file, or
                // one that leads nowhere, falls through: it is refused below if it has a plug-in's
                // name and ignored otherwise.
                if (::stat(native(path).constData(), &target) == 0 && S_ISDIR(target.st_mode)) {
                    scan.refused.push_back({path, pluginText("sPlugin_LinkToFolder")});
                    continue;
                }
            }
            if (!isPluginName(e.name))
                continue;
            if (!S_ISREG(e.st.st_mode)) {
                scan.refused.push_back({path, pluginText("sPlugin_NotRegularFile")});
                continue;
            }
            if (const QString why = distrust(path, e.st, false); !why.isEmpty()) {
                scan.refused.push_back({path, why});
                continue;
            }
            scan.files.append(path);
        }
        // Sub-folders after the folder's files, the first name walked first.
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            stack.push_back(std::move(*it));
        // This comes after the entries were handled, so plug-ins found within the budget stay in
        // the result. The folders still on the stack are not walked.
        if (budget < 0) {
            scan.refused.push_back(
                {top, delphiFormat(pluginText("sPlugin_TooMany"), {kMaxPluginFolderEntries})});
            break;
        }
    }
    return scan;
}

// lstat judges the path itself, so a link is refused even when its target would pass. The folders
// above the file are not looked at; the caller must have them from a walk.
QString pluginFileRefusal(const QString& path) {
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0)
        return delphiFormat(pluginText("sPlugin_Unreadable"), {path});
    if (!S_ISREG(st.st_mode))
        return pluginText("sPlugin_NotRegularFile");
    return distrust(path, st, false);
}

QStringList findPluginFiles(const QString& folder) {
    return scanPluginFolder(folder).files;
}

}  // namespace vx
