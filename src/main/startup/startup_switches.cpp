#include "main/startup/startup_switches.h"

namespace vx {
namespace {

bool isSwitch(const QString& argument, const QString& name) {
    if (argument.size() != name.size() + 1)
        return false;
    const QChar lead = argument.front();
    if (lead != u'-' && lead != u'/')
        return false;
    return QStringView(argument).mid(1).compare(name, Qt::CaseInsensitive) == 0;
}

std::optional<QString> dataRootOption(const QStringList& arguments) {
    static const QString kOption = QStringLiteral("--data-root");
    std::optional<QString> found;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == kOption && i + 1 < arguments.size())
            found = arguments[++i];
        else if (a.startsWith(kOption + u'='))
            found = a.mid(kOption.size() + 1);
    }
    return found;
}

}  // namespace

bool hasSwitch(const QStringList& arguments, const QString& name) {
    static const QString kOption = QStringLiteral("--data-root");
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
    if (s.noLogin)
        s.autoRunArgs += QStringLiteral(" -NLogin");
    s.minRun = hasSwitch(arguments, QStringLiteral("MINRUN"));
    if (s.minRun)
        s.autoRunArgs += QStringLiteral(" -MinRun");
    s.autoRun = hasSwitch(arguments, QStringLiteral("AUTORUN"));
    s.noAutoRun = hasSwitch(arguments, QStringLiteral("NAUTORUN"));
    s.autoImport = hasSwitch(arguments, QStringLiteral("autoimport"));
    s.oemCfgData = hasSwitch(arguments, QStringLiteral("oemcfgdata"));
    s.dataRoot = dataRootOption(arguments);
    return s;
}

}  // namespace vx
