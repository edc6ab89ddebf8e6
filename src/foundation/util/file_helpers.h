#pragma once
// File and folder helpers. Paths use "/"; a "\" is also taken as a separator where a path
// may come from a Windows-era file or package.

#include <QString>
#include <QStringList>

namespace vx {

// True when the path exists and is a folder.
bool isDirectory(const QString& path);

// Creates the folder and its missing parents. Empty text gives false; one trailing
// separator is dropped first; an existing folder or a root is done (true) without creating
// anything; false when any creation fails (also when a file stands in the way).
bool forceDirectoriesEx(const QString& path);

// Appends the full path of every file below folder, at any depth, in the order the file
// system lists them (folders themselves are not listed). Symbolic links to folders are not
// followed, so a link loop cannot make the walk endless.
void getAllFiles(const QString& folder, QStringList& list);

// Appends the bare names of the files directly in folder whose names match mask (* and ?,
// without regard to case; "*.*" matches every name, also one without a dot).
void getFilesByMask(const QString& folder, const QString& mask, QStringList& list);

// The file's size, 0 when it does not exist.
qint64 getFileSize64(const QString& fileName);

// The last component of the path after dropping one trailing separator.
QString extractLastDirName(const QString& path);

// The path without its last extension: when the last of ".", "/", "\" and ":" is a ".",
// everything before it; otherwise the path unchanged.
QString removeFileExt(const QString& path);
// removeFileExt until nothing changes ("name.tar.gz" -> "name").
QString removeAllFileExts(const QString& path);

// True when every character is 0..9 (also for an empty text).
bool isNumericText(const QString& text);

// The user's desktop folder; empty text when the system has none.
QString getDesktopPath();

}  // namespace vx
