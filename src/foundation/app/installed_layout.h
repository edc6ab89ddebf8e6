#pragma once
// Where an installed console keeps its data. A console started from its build folder keeps
// its data beside the executable (dataRoot()'s default). An installed one (its executable in
// a "bin" folder whose sibling "share/videowall-console" holds the first-start files) keeps it
// in the operator's data folder, $XDG_DATA_HOME/videowall-console (by default
// ~/.local/share/videowall-console), unless /etc/videowall-console/data-root names a folder
// that several operator accounts share. The option --data-root and VX_DATA_ROOT come first in
// every case.

#include "foundation/lang/text_table.h"

#include <QString>
#include <optional>
#include <span>

namespace vx {

inline constexpr char kProgramName[] = "videowall-console";

// The installed program's shared files ("<prefix>/share/videowall-console"), or nullopt when
// the executable in `exeFolder` was not installed (a build folder).
std::optional<QString> installedShareFolder(const QString& exeFolder);

// The data root an installed console uses: the folder named by the first line of
// `siteFile` (when the file exists and names an absolute path), otherwise the operator's data
// folder below $XDG_DATA_HOME (or ~/.local/share when that is unset or relative).
QString installedDataRoot(const QString& siteFile = QStringLiteral("/etc/videowall-console/data-root"));

// The installed language files could not all be brought to the data root: the file that
// could not be written (or read) and the system's errno.
struct TextsNotBrought {
    QString file;
    int error = 0;
};

struct DataRootSetUp {
    QString root;   // the folder chosen
    bool created = false;  // its first-start files were copied now
    QString error;  // why it cannot be used (empty when it can)
    // The texts stayed as they were (the console runs on them and says so).
    std::optional<TextsNotBrought> textsNotBrought;
};

// Makes `root` ready: the folder is created when missing (mode 0700) and every first-start
// file below `firstStartFolder` that it lacks is copied into it, on every start, so a first
// start cut short is completed by the next one; files already there are never replaced,
// except the language files: on every start (an upgrade brings new texts) each installed
// "Lang" file replaces a differing copy in the data root, whose former text stays beside it
// as "<name>.old"; languages the operator added stay as they are. Texts that cannot be
// brought (a read-only "Lang") are no error: `textsNotBrought` says which. `created` when it
// held no "Config" folder before. The error is a text for the operator.
DataRootSetUp prepareDataRoot(const QString& root, const QString& firstStartFolder);

// Brings the installed language files of `firstStartFolder` to the data root `root` (a folder
// the operator chose): what prepareDataRoot does for the texts, nothing else. Nullopt, or
// what could not be written.
std::optional<TextsNotBrought> bringInstalledTexts(const QString& root,
                                                   const QString& firstStartFolder);
// "数据目录中的界面文字没有更新（无法写入“%s”：%s），控制台使用原有的文字。"
QString textsNotBroughtText(const TextsNotBrought& failure);

// The first part of the data root `root` the console cannot read although it is there: the
// root, its "Config" folder or the edition file; nullopt when all can be read (or are
// missing: that is told elsewhere).
std::optional<QString> unreadableDataRootPart(const QString& root);
// "没有读取“%s”的权限 ...": the text for such a part; it never advises a new installation.
QString dataRootNoRightsText(const QString& part);

std::span<const TranslatedText> installedLayoutTexts();

}  // namespace vx
