/*
 * Converts the external tools list between file lines and title/path pairs, reorders its rows and
 * starts a tool. Loading gives plain lines, which are split into pairs for use and joined again
 * before saving. The functions share no state; the file on disk is the only thing that lasts
 * between calls.
 */
#include "main/launch/ext_tools.h"

#include "foundation/app/data_root.h"
#include "foundation/app/file_io.h"
#include "foundation/lang/language_file.h"
#include "foundation/text/gbk_codec.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <QUrl>

namespace vx {

std::vector<ExtTool> parseExtTools(const QStringList& lines) {
    std::vector<ExtTool> out;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        // A line without "=" becomes a title with an empty path; "a=b=c" gives the title "a" and
        // the path "b=c".
        if (eq < 0)
            out.push_back({line, QString()});
        else
            out.push_back({line.left(eq), line.mid(eq + 1)});
    }
    return out;
}

QStringList formatExtTools(const std::vector<ExtTool>& tools) {
    QStringList out;
    for (const ExtTool& t : tools)
        out << t.title + u'=' + t.path;
    return out;
}

std::vector<ExtTool> extToolRows(const QStringList& lines) {
    std::vector<ExtTool> out;
    for (const ExtTool& t : parseExtTools(lines)) {
        if (!t.title.trimmed().isEmpty())
            out.push_back(t);
    }
    return out;
}

void moveExtToolRows(std::vector<ExtTool>& rows, std::vector<bool>& selected, bool up) {
    const int n = int(rows.size());
    // Each row needs its flag at the same index, so lists of different length are left untouched.
    if (int(selected.size()) != n)
        return;
    auto exchange = [&](int a, int b) {
        std::swap(rows[size_t(a)], rows[size_t(b)]);
        // Elements of vector<bool> are proxies and not real references, so the flags are exchanged
        // through a plain bool.
        const bool s = selected[size_t(a)];
        selected[size_t(a)] = selected[size_t(b)];
        selected[size_t(b)] = s;
    };
    if (up) {
        // Going from the top lets a block follow its first row: A, B, C with B and C selected
        // becomes B, A, C and then B, C, A. A selected row already at the top stays and holds back
        // the selected rows right below it.
        for (int i = 1; i < n; ++i) {
            if (selected[size_t(i)] && !selected[size_t(i - 1)])
                exchange(i, i - 1);
        }
    } else {
        // Downwards the walk starts at the last row but one, for the same reason.
        for (int i = n - 2; i >= 0; --i) {
            if (selected[size_t(i)] && !selected[size_t(i + 1)])
                exchange(i, i + 1);
        }
    }
}

ExtToolLaunch extToolLaunchKind(const QString& path) {
    const QFileInfo info(path);
    // A folder counts as missing, although the path exists.
    if (!info.exists() || info.isDir())
        return ExtToolLaunch::Missing;
    return info.isExecutable() ? ExtToolLaunch::Program : ExtToolLaunch::Document;
}

bool runExtTool(const QString& path) {
    switch (extToolLaunchKind(path)) {
        case ExtToolLaunch::Program:
            // The path is the program itself, with no arguments and no shell.
            return QProcess::startDetached(QFileInfo(path).absoluteFilePath(), {},
                                           QFileInfo(path).absolutePath());
        case ExtToolLaunch::Document:
            return QDesktopServices::openUrl(
                QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        case ExtToolLaunch::Missing:
            break;
    }
    return false;
}

QStringList loadExtToolsFile() {
    const SettingsFileRead file = readSettingsFile(configFile(QStringLiteral("ExtTools.dat")));
    if (!file.ok())
        return {};
    QStringList lines = decodeLanguageText(file.bytes).split(u'\n');
    for (QString& l : lines) {
        if (l.endsWith(u'\r'))
            l.chop(1);
    }
    // The line break at the end of the file leaves an empty last element; only such trailing lines
    // go, blank lines in between stay.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool saveExtToolsFile(const QStringList& lines) {
    const QString path = configFile(QStringLiteral("ExtTools.dat"));
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += gbk::encode(QString(l + QStringLiteral("\r\n")));
    return writeFileAtomic(path, bytes);
}

}  // namespace vx
