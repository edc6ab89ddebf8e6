/*
 * Keeps a process-wide table of files whose last load failed, keyed by absolute path, and builds
 * the texts that tell the operator about them. A load enters a file through noteUnreadFile() or
 * drops it through noteFileRead(); a save asks refuseSaveOfUnreadFile() first. One mutex guards
 * the table and the failures injected by tests, so loads and saves may come from different
 * threads. The log gets English reasons, the operator's notices the registered texts.
 */
#include "foundation/app/unread_files.h"

#include "foundation/app/debug_log.h"
#include "foundation/app/refused_files.h"
#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <array>
#include <cerrno>

namespace vx {
namespace {

constexpr std::array<RegisteredText, 7> kUnreadFileTexts{{
    {"SFileUnreadable", u"无法读取文件 %s（%s），文件保持原样，能读取之前不会保存。"},
    {"SFileUnreadableNotSaved",
     u"保存失败：文件 %s 无法读取（%s），保持原样；重新读取成功之前不会保存。"},
    {"SFileUnreadNoRights", u"没有读取权限"},
    {"SFileUnreadNotAFile", u"该位置上是文件夹、管道或设备，不是文件"},
    {"SFileUnreadNoDescriptors", u"没有可用的文件句柄"},
    {"SFileUnreadReadError", u"读取时磁盘报告错误"},
    {"SFileUnreadLeadsOut", u"它或它所在的文件夹是指向数据文件夹以外或不存在位置的链接"},
}};

QString unreadText(const char* name) {
    // The initializer of a static runs once, even with several threads arriving, so the texts are
    // registered before the first lookup below.
    static const bool registered = [] {
        registerLanguageTexts(kUnreadFileTexts);
        return true;
    }();
    (void)registered;
    return resText(name);
}

// Different spellings of a path must meet in one key: "/d/a/../b.ini" and "/d/b.ini" both give
// "/d/b.ini". Links are not resolved, so a link and its target are held separately. A relative
// path depends on the current folder at the time of the call.
QString heldKey(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

struct UnreadState {
    QMutex lock;
    QHash<QString, UnreadReason> held;
    QHash<QString, int> injected;
};

UnreadState& unreadState() {
    // Not deleted, so a save made while static objects are being destroyed still finds a live lock
    // and table.
    static UnreadState* state = new UnreadState;  // lives until the process ends
    return *state;
}

const char* reasonLogText(UnreadReason why) {
    switch (why) {
        case UnreadReason::NoRights:
            return "no rights to read it";
        case UnreadReason::NotAFile:
            return "a folder, a pipe or a device is in its place";
        case UnreadReason::NoDescriptors:
            return "no file descriptor left";
        case UnreadReason::LeadsOut:
            return "a link on its way leads out of the data root or to nothing";
        case UnreadReason::ReadError:
            break;
    }
    return "a read error";
}

}  // namespace

std::span<const RegisteredText> unreadFileTexts() {
    return kUnreadFileTexts;
}

// Codes not listed, EIO among them, count as a read error. ENXIO is what opening a socket file
// gives, hence its place beside the folder case.
UnreadReason unreadReasonOf(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return UnreadReason::NoRights;
        case EISDIR:
        case ENXIO:
        case ENODEV:
            return UnreadReason::NotAFile;
        case EMFILE:
        case ENFILE:
            return UnreadReason::NoDescriptors;
        default:
            return UnreadReason::ReadError;
    }
}

QString unreadReasonText(UnreadReason why) {
    switch (why) {
        case UnreadReason::NoRights:
            return unreadText("SFileUnreadNoRights");
        case UnreadReason::NotAFile:
            return unreadText("SFileUnreadNotAFile");
        case UnreadReason::NoDescriptors:
            return unreadText("SFileUnreadNoDescriptors");
        case UnreadReason::LeadsOut:
            return unreadText("SFileUnreadLeadsOut");
        case UnreadReason::ReadError:
            break;
    }
    return unreadText("SFileUnreadReadError");
}

QString unreadFileText(const QString& path, UnreadReason why) {
    // The path fills the first %s and the reason the second; a translation has to keep that order.
    return delphiFormat(unreadText("SFileUnreadable"),
                        {QDir::toNativeSeparators(path), unreadReasonText(why)});
}

QString unreadSaveRefusedText(const QString& path, UnreadReason why) {
    return delphiFormat(unreadText("SFileUnreadableNotSaved"),
                        {QDir::toNativeSeparators(path), unreadReasonText(why)});
}

void noteUnreadFile(const QString& path, UnreadReason why) {
    UnreadState& s = unreadState();
    // Carries the finding out of the locked block. The log and the notices are called after the
    // lock is released, because QMutex is not recursive and a call from there back into these
    // functions would deadlock.
    bool known = false;
    {
        QMutexLocker locker(&s.lock);
        const QString key = heldKey(path);
        known = s.held.contains(key);
        // The newest reason replaces the old one even when nothing is told. A file first held for
        // NoRights and then failing with ReadError gives no second notice, but a refused save
        // names the read error.
        s.held.insert(key, why);
    }
    if (known)
        return;  // told when it was first found so
    debugLog(QStringLiteral("File"),
             QStringLiteral("%1 cannot be read (%2); it stays as it is and is not saved until it "
                            "can be read")
                 .arg(path, QLatin1String(reasonLogText(why))));
    refusedFileNotices().addNote(unreadFileText(path, why));
}

void noteFileRead(const QString& path) {
    UnreadState& s = unreadState();
    QMutexLocker locker(&s.lock);
    // Also resets the telling: if the file becomes unreadable again later, it counts as newly
    // found and is logged and told once more.
    s.held.remove(heldKey(path));
}

std::optional<UnreadReason> unreadFileHeld(const QString& path) {
    UnreadState& s = unreadState();
    QMutexLocker locker(&s.lock);
    const auto it = s.held.constFind(heldKey(path));
    if (it == s.held.constEnd())
        return std::nullopt;
    // Copied out while the lock is held; the iterator would not survive a change of the table by
    // another thread.
    return *it;
}

// Does not consult the table, so the caller's own reason is told even after the file has been let
// go. Repeats are not filtered here: two refused saves add two notes.
void tellSaveRefused(const QString& path, UnreadReason why) {
    debugLog(QStringLiteral("File"),
             QStringLiteral("保存失败: %1 cannot be read (%2); it stays as it is")
                 .arg(path, QLatin1String(reasonLogText(why))));
    refusedFileNotices().addNote(unreadSaveRefusedText(path, why));
}

bool refuseSaveOfUnreadFile(const QString& path) {
    // Asked once and kept, so the reason told is the one that caused the refusal even if another
    // thread releases the file meanwhile.
    const std::optional<UnreadReason> why = unreadFileHeld(path);
    if (!why)
        return false;
    tellSaveRefused(path, *why);
    return true;
}

void clearUnreadFilesForTests() {
    UnreadState& s = unreadState();
    QMutexLocker locker(&s.lock);
    s.held.clear();
    s.injected.clear();
}

void injectReadFailureForTests(const QString& path, int error) {
    UnreadState& s = unreadState();
    QMutexLocker locker(&s.lock);
    if (error == 0)
        s.injected.remove(heldKey(path));
    else
        s.injected.insert(heldKey(path), error);
}

int injectedReadFailure(const QString& path) {
    UnreadState& s = unreadState();
    QMutexLocker locker(&s.lock);
    // Spares ordinary reads the work of building a key when no test has injected a failure.
    if (s.injected.isEmpty())
        return 0;
    return s.injected.value(heldKey(path), 0);
}

}  // namespace vx
