/*
 * Builds and shows the messages of a start that has trouble with its data root or a language file.
 * The first two public functions report at once: they write one line to standard error, flush it
 * and then open a box. The others only build text and leave the showing to their caller. Advice on
 * a data folder depends on what lies around the program's own folder, looked up on disk at each
 * call.
 */
#include "main/startup/start_notices.h"

#include "foundation/app/data_root_lock.h"
#include "foundation/app/installed_layout.h"
#include "foundation/delphi/format_text.h"
#include "foundation/ui/prompt.h"

#include <QDir>
#include <QFileInfo>
#include <array>
#include <cstdio>

namespace vx {
namespace {

// Each %s is filled by delphiFormat from a one-item list, so both languages of an entry need
// exactly one %s where the caller passes a value, and none in SDataRootRunScript, which is
// returned unformatted.
constexpr std::array<TranslatedText, 4> kStartNoticeTexts{{
    {"SDataRootPrepareWith", u"要在那里准备数据目录，请运行：%s",
     "To prepare a data folder there, run: %s"},
    {"SDataRootOwnFolder",
     u"不指定 --data-root（也不设置 VX_DATA_ROOT）启动时，控制台自己建立并使用数据目录“%s”。",
     "Started without --data-root (and without VX_DATA_ROOT), the console makes and uses its "
     "own data folder \"%s\"."},
    {"SDataRootRunScript", u"在源代码目录中运行 scripts/run.sh：它准备数据目录并在其上启动控制台。",
     "In the source folder, run scripts/run.sh: it prepares a data folder and starts the "
     "console on it."},
    {"SLanguageFileRefused",
     u"语言文件 %s 已损坏或不完整，没有使用：控制台显示另一种语言的文字。重新安装控制台可以换上完整的文件。",
     "The language file %s is damaged or incomplete and is not used: the console shows the "
     "texts of another language. Installing the console again puts a whole file in its place."},
}};

// The flag is static so that it lives across calls; it belongs to this table alone, as the other
// text tables have their own.
QString noticeText(const char* name) {
    static std::once_flag registered;
    return tableText(kStartNoticeTexts, registered, name);
}

// A path as a shell word: quoted when it holds anything beyond plain path characters.
QString shellWord(const QString& path) {
    // The first character outside the plain set decides for the whole path: /srv/wall stays bare,
    // /srv/my wall becomes '/srv/my wall'.
    for (const QChar c : path) {
        if (!(c.isLetterOrNumber() || c == u'/' || c == u'.' || c == u'-' || c == u'_' ||
              c == u'+' || c == u':' || c == u'@' || c == u',')) {
            QString quoted = path;
            // A single quote cannot stand inside single quotes, so each one closes the word, adds
            // an escaped quote and opens it again: it's becomes 'it'\''s'.
            quoted.replace(u'\'', QStringLiteral("'\\''"));
            return u'\'' + quoted + u'\'';
        }
    }
    return path;
}

// The program that prepares a data folder: beside the console in a build folder, or where
// the installed tools package puts it.
QString preparingProgram(const QString& programFolder) {
    const QDir dir(programFolder);
    for (const QString& relative :
         {QStringLiteral("../tools/prepare-run-data"),
          QStringLiteral("../libexec/videowall-console/prepare-run-data")}) {
        // The ".." is folded away so that the command shown is short: from /opt/vx/bin the first
        // candidate reads /opt/vx/tools/prepare-run-data.
        const QString path = QDir::cleanPath(dir.absoluteFilePath(relative));
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable())
            return path;
    }
    // An empty result tells dataRootNextStepText to give other advice.
    return {};
}

}  // namespace

int refuseStart(const QString& reason) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, qPrintable(reason));
    // Flushed before the box opens, since the box may hold the program until it is answered.
    std::fflush(stderr);
    showError(reason);
    return 1;
}

void warnReadOnlyDataRoot(const QString& root) {
    const QString text = dataRootReadOnlyText(root);
    std::fprintf(stderr, "%s: %s\n", kProgramName, qPrintable(text));
    std::fflush(stderr);
    showWarning(text);
}

QString dataRootNextStepText(const QString& folder, const QString& programFolder) {
    const QString prepare = preparingProgram(programFolder);
    if (!prepare.isEmpty()) {
        // The folder is made absolute so that the command still names the same place when run from
        // another directory.
        const QString command = shellWord(prepare) + QStringLiteral(" --first-start --data-root ") +
                                shellWord(QDir(folder).absolutePath());
        return delphiFormat(noticeText("SDataRootPrepareWith"), {command});
    }
    if (installedShareFolder(programFolder))
        return delphiFormat(noticeText("SDataRootOwnFolder"),
                            {QDir::toNativeSeparators(installedDataRoot())});
    return noticeText("SDataRootRunScript");
}

QString withDataRootNextStep(const QString& problem, const QString& folder,
                             const QString& programFolder) {
    return problem + u'\n' + dataRootNextStepText(folder, programFolder);
}

QString languageFileRefusedText(const QString& file) {
    return delphiFormat(noticeText("SLanguageFileRefused"), {QDir::toNativeSeparators(file)});
}

std::span<const TranslatedText> startNoticeTexts() {
    return kStartNoticeTexts;
}

}  // namespace vx
