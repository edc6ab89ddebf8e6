/*
 * Reads the command line into StartupSwitches and checks the data folder chosen there or in the
 * environment. Plain switches and the data root option are found by separate passes over the same
 * arguments, and both passes must agree that the argument after a bare "--data-root" is a folder.
 * Parsing reports no error itself: an option without a folder is only flagged, and
 * chosenDataRootProblem turns the flag into a text.
 */
#include "main/startup/startup_switches.h"

#include "foundation/delphi/format_text.h"
#include "foundation/lang/text_table.h"

#include <QDir>
#include <QFileInfo>
#include <array>

namespace vx {
namespace {

constexpr std::array<TranslatedText, 3> kStartupSwitchTexts{{
    {"SDataRootOptionEmpty", u"“--data-root”后面缺少数据目录。",
     "\"--data-root\" needs the data folder after it."},
    {"SDataRootNotThere", u"数据目录“%s”不存在，控制台不会新建它。请检查名称。",
     "The data folder \"%s\" does not exist, and the console does not make it. Check the name."},
    {"SDataRootNotAFolder", u"“%s”不是文件夹，不能作为数据目录。请检查名称。",
     "\"%s\" is not a folder, so it cannot be the data folder. Check the name."},
}};

QString switchText(const char* name) {
    static std::once_flag registered;
    return tableText(kStartupSwitchTexts, registered, name);
}

bool isSwitch(const QString& argument, const QString& name) {
    // One lead character plus the name: "-silent" and "/SILENT" match "Silent", "--silent" is one
    // too long. The test also keeps an empty argument away from front().
    if (argument.size() != name.size() + 1)
        return false;
    const QChar lead = argument.front();
    if (lead != u'-' && lead != u'/')
        return false;
    return QStringView(argument).mid(1).compare(name, Qt::CaseInsensitive) == 0;
}

// The folder of the last "--data-root"; `withoutFolder` when that one named none.
std::optional<QString> dataRootOption(const QStringList& arguments, bool& withoutFolder) {
    static const QString kOption = QStringLiteral("--data-root");
    std::optional<QString> found;
    withoutFolder = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == kOption) {
            // The next argument is taken whatever it looks like, so "--data-root -silent" names a
            // folder called "-silent".
            found = i + 1 < arguments.size() ? arguments[++i] : QString();
        } else if (a.startsWith(kOption + u'=')) {
            found = a.mid(kOption.size() + 1);
        } else {
            continue;
        }
        // Set anew at each occurrence, so the last one decides: "--data-root= --data-root /a"
        // gives /a, while "--data-root /a --data-root" gives no folder and sets the flag.
        withoutFolder = found->isEmpty();
    }
    if (withoutFolder)
        return std::nullopt;
    return found;
}

}  // namespace

bool hasSwitch(const QStringList& arguments, const QString& name) {
    static const QString kOption = QStringLiteral("--data-root");
    // Starts at 1 because the first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == kOption) {
            ++i;  // the folder is no switch
            continue;
        }
        if (isSwitch(arguments[i], name))
            return true;
    }
    return false;
}

StartupSwitches parseStartupSwitches(const QStringList& arguments) {
    StartupSwitches s;
    s.silent = hasSwitch(arguments, QStringLiteral("Silent"));
    s.noLogin = hasSwitch(arguments, QStringLiteral("NLOGIN"));
    // The auto-start entry repeats these two switches so that later automatic starts behave alike;
    // both together give " -NLogin -MinRun", leading space included.
    if (s.noLogin)
        s.autoRunArgs += QStringLiteral(" -NLogin");
    s.minRun = hasSwitch(arguments, QStringLiteral("MINRUN"));
    if (s.minRun)
        s.autoRunArgs += QStringLiteral(" -MinRun");
    s.autoRun = hasSwitch(arguments, QStringLiteral("AUTORUN"));
    s.noAutoRun = hasSwitch(arguments, QStringLiteral("NAUTORUN"));
    s.autoImport = hasSwitch(arguments, QStringLiteral("autoimport"));
    s.oemCfgData = hasSwitch(arguments, QStringLiteral("oemcfgdata"));
    s.dataRoot = dataRootOption(arguments, s.dataRootWithoutFolder);
    return s;
}

std::optional<QString> chosenDataRootProblem(const StartupSwitches& switches,
                                             const QString& environment) {
    if (switches.dataRootWithoutFolder)
        return switchText("SDataRootOptionEmpty");
    // A folder on the command line wins over the environment, even when it is the one that does
    // not exist.
    const QString chosen = switches.dataRoot ? *switches.dataRoot : environment;
    // Nothing chosen is no problem here.
    if (chosen.isEmpty() || QFileInfo(chosen).isDir())
        return std::nullopt;
    const QFileInfo info(chosen);
    // A path that exists but is no folder, such as a plain file, gets its own text. The absolute
    // path shows where a relative name was looked for.
    return delphiFormat(switchText(info.exists() ? "SDataRootNotAFolder" : "SDataRootNotThere"),
                        {QDir::toNativeSeparators(QDir(chosen).absolutePath())});
}

std::span<const TranslatedText> startupSwitchTexts() {
    return kStartupSwitchTexts;
}

}  // namespace vx
