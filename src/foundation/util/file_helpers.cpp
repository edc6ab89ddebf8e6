/*
 * Path, folder and file-name helpers built on Qt's file classes. The text functions scan a path
 * from its end and accept both slashes, while the listing functions append to the caller's list
 * and leave its earlier entries in place. Failures come back as false, zero or an unchanged list
 * rather than as an error.
 */
#include "foundation/util/file_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vx {
namespace {

bool isSeparator(QChar c) {
    return c == u'/' || c == u'\\';
}

QString dropTrailingSeparator(const QString& path) {
    // A lone separator stays, since dropping it would turn the root into an empty path.
    if (path.size() > 1 && isSeparator(path.back()))
        return path.left(path.size() - 1);
    return path;
}

// "*" matches any run of characters, "?" any one character; no other character is special.
// Compared without regard to case.
bool wildcardMatch(QStringView pattern, QStringView name) {
    qsizetype p = 0;
    qsizetype n = 0;
    // Only the latest "*" is remembered. On a mismatch it takes in one more character and matching
    // resumes behind it: for "a*b" and "aXbb" the star first covers "X", then "Xb", and the last
    // "b" matches.
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so what remains of the pattern may only be stars, which match nothing.
    while (p < pattern.size() && pattern[p] == u'*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace

bool isDirectory(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool forceDirectoriesEx(const QString& path) {
    if (path.isEmpty())
        return false;
    const QString dir = dropTrailingSeparator(path);
    if (dir == u"/" || isDirectory(dir))
        return true;
    // Recursion climbs to the nearest existing folder and creates on the way back: with only "/a"
    // present, "/a/b/c" makes "/a/b" first, then "/a/b/c".
    const QString parent = QFileInfo(dir).path();
    if (parent == dir)
        return true;  // a root
    if (!forceDirectoriesEx(parent))
        return false;
    // mkdir also fails when the folder has appeared since the check above, which still counts as
    // success.
    return QDir().mkdir(dir) || isDirectory(dir);
}

void getAllFiles(const QString& folder, QStringList& list) {
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            if (!entry.isSymLink())
                getAllFiles(entry.filePath(), list);
        } else {
            list.append(entry.filePath());
        }
    }
}

void getFilesByMask(const QString& folder, const QString& mask, QStringList& list) {
    // Taken literally, "*.*" would demand a dot in the name.
    const QString pattern = (mask == u"*.*") ? QStringLiteral("*") : mask;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (wildcardMatch(pattern, entry.fileName()))
            list.append(entry.fileName());
    }
}

qint64 getFileSize64(const QString& fileName) {
    const QFileInfo info(fileName);
    return info.exists() && info.isFile() ? info.size() : 0;
}

QString extractLastDirName(const QString& path) {
    const QString p = dropTrailingSeparator(path);
    // A drive colon ends the search too: "C:\pics\" gives "pics", and "C:" gives empty text.
    for (qsizetype i = p.size() - 1; i >= 0; --i) {
        if (isSeparator(p[i]) || p[i] == u':')
            return p.mid(i + 1);
    }
    return p;
}

QString removeFileExt(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path[i];
        if (c == u'.')
            return path.left(i);
        // A dot in a folder's name is no extension, so "dir.d/name" stays whole.
        if (isSeparator(c) || c == u':')
            break;
    }
    return path;
}

QString removeAllFileExts(const QString& path) {
    QString current = path;
    for (;;) {
        // Each pass either shortens the text or leaves it equal, so the loop ends.
        const QString next = removeFileExt(current);
        if (next == current)
            return current;
        current = next;
    }
}

bool isNumericText(const QString& text) {
    for (QChar c : text) {
        // Signs, blanks and digits of other scripts fail here.
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString getDesktopPath() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

}  // namespace vx
