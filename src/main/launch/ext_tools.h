#pragma once
// The operator's external tools: Config/ExtTools.dat, one "title=path" line per tool, "-=-"
// for a separator. The tools become buttons of the ribbon bar "外部工具"; a tool whose file
// has gone keeps its line and gets no button. A tool starts as a program (an executable
// file) or with the desktop's handler for its kind of document, never through a shell.

#include <QString>
#include <QStringList>
#include <vector>

namespace vx {

struct ExtTool {
    QString title;
    QString path;
    bool isSeparator() const { return title == u"-" && path == u"-"; }
};

// "title=path" lines; a line is split at its first "=".
std::vector<ExtTool> parseExtTools(const QStringList& lines);
QStringList formatExtTools(const std::vector<ExtTool>& tools);

// The dialog's rows: lines whose trimmed title is not empty.
std::vector<ExtTool> extToolRows(const QStringList& lines);

// One button of the bar: the line's index, and whether a new group starts with it (the
// first button, and the first after a separator line).
struct ExtToolButton {
    int line = 0;
    bool beginGroup = false;
};
// The buttons for the lines whose file exists (`exists` tests a path).
template <typename Exists>
std::vector<ExtToolButton> extToolButtons(const std::vector<ExtTool>& tools, Exists exists) {
    std::vector<ExtToolButton> out;
    bool groupPending = true;
    for (int i = 0; i < int(tools.size()); ++i) {
        if (tools[size_t(i)].isSeparator()) {
            groupPending = true;
            continue;
        }
        if (!exists(tools[size_t(i)].path))
            continue;
        out.push_back({i, groupPending});
        groupPending = false;
    }
    return out;
}

// Moves the selected rows up (or down) by one: a selected row exchanges with an unselected
// neighbour, so a selected block moves as one. `selected` moves with the rows.
void moveExtToolRows(std::vector<ExtTool>& rows, std::vector<bool>& selected, bool up);

// How a tool starts.
enum class ExtToolLaunch { Program, Document, Missing };
ExtToolLaunch extToolLaunchKind(const QString& path);
// Starts the tool (QProcess for programs, the desktop's handler for documents); false when
// it could not be started.
bool runExtTool(const QString& path);

// Reads and writes Config/ExtTools.dat (a missing file reads as no lines). The file is in
// the system code page (GBK); a UTF-8 or UTF-16 file with its signature reads too.
QStringList loadExtToolsFile();
bool saveExtToolsFile(const QStringList& lines);

}  // namespace vx
