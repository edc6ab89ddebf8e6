#pragma once
// Files a load found in place but could not read (no rights, a folder in the file's place, a
// read error, no descriptors left). What such a file holds is not known, so nothing of this
// run writes over it: every save of it is refused, naming the file and why, until a later
// load reads it. The operator is told once, when a load first finds the file unreadable
// (refusedFileNotices(): the window's status line and log list); each refused save is told
// the same way.
//
// Loaders report what their load found (noteFileLoad, or loadStoredFile in stored_file.h);
// writeFileAtomic and commitDurably refuse to replace a file held here, whoever asks.

#include "foundation/lang/resource_texts.h"

#include <QString>
#include <optional>
#include <span>

namespace vx {

enum class UnreadReason {
    NoRights,       // permission denied (the file or a folder on its path)
    NotAFile,       // a folder, a pipe or a device is in the file's place
    NoDescriptors,  // the process or the system has no file descriptor left
    ReadError,      // the disk reported an error while reading
    LeadsOut,       // it, or a folder on its way, is a link leading out of the data root or to
                    // nothing (data_file_gate.h)
};

// The reason for an errno of a failed open, stat or read.
UnreadReason unreadReasonOf(int error);

// What a load of `path` found: an unreadable file is held (logged and told once); a file
// that was read, or is not there, is let go.
void noteUnreadFile(const QString& path, UnreadReason why);
void noteFileRead(const QString& path);

// Why the file a load found unreadable is held; nullopt when it is not held.
std::optional<UnreadReason> unreadFileHeld(const QString& path);

// For a save about to replace `path`: true when the file is held (the refusal is logged and
// told, and nothing is written).
bool refuseSaveOfUnreadFile(const QString& path);
// The same for an object whose own load found `path` unreadable: it never writes what it
// holds over the file, even when another load has read it since.
void tellSaveRefused(const QString& path, UnreadReason why);

// "无法读取文件 %s（%s），文件保持原样，能读取之前不会保存。"
QString unreadFileText(const QString& path, UnreadReason why);
// "保存失败：文件 %s 无法读取（%s），保持原样；重新读取成功之前不会保存。"
QString unreadSaveRefusedText(const QString& path, UnreadReason why);
// The reason alone, in the current language.
QString unreadReasonText(UnreadReason why);

std::span<const RegisteredText> unreadFileTexts();

// Tests only: a fresh process (nothing held, no injected failure).
void clearUnreadFilesForTests();
// Tests only: opening `path` for reading fails with `error` (an errno; 0 removes the
// failure), whoever runs the process (a test run as root reads a file of mode 000).
void injectReadFailureForTests(const QString& path, int error);
// The injected errno for `path`, 0 when none (the readers of stored files ask it).
int injectedReadFailure(const QString& path);

}  // namespace vx
