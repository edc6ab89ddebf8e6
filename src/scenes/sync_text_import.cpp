/*
 * Reads the text a data sync leaves behind and applies it to a display-wall link. Lines are first
 * split into a map of keys and values; a value with the link's fields is then cut at its commas
 * and checked. The mode code is settled before any field is assigned, so a refused value changes
 * nothing. Numbers that cannot be read fall back to defaults instead of failing the whole link.
 */
#include "scenes/sync_text_import.h"

#include "foundation/delphi/number_text.h"
#include "foundation/settings/large_config.h"

#include <optional>

namespace vx::scene {

namespace {

// Boolean text as stored files write it: "-1"/"0", "True"/"False", any non-zero number.
bool boolText(const QString& text, bool def) {
    const QString t = text.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok ? n != 0 : def;
}

// The two senders number the modes differently: a mobile client's 2, 3 and 4 are mapped one by
// one, a console's code is the enum value itself. Mobile codes 0 and 1 are dealt with by the
// caller beforehand and would give nullopt here.
std::optional<ConnMode> linkMode(int code, bool fromMobile) {
    if (fromMobile) {
        switch (code) {
            case 2:
                return ConnMode::cmCtrl;
            case 3:
                return ConnMode::cmUDP;
            case 4:
                return ConnMode::cmTCP;
            default:
                return std::nullopt;
        }
    }
    if (code >= 0 && code <= int(ConnMode::cmTCP))
        return ConnMode(code);
    return std::nullopt;
}

}  // namespace

std::map<QString, QString> syncKeyValues(const QStringList& lines) {
    std::map<QString, QString> out;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        // This also drops lines that start with "=". Only the first "=" splits, so "1=a=b" has the
        // value "a=b", and the value keeps its blanks.
        if (eq <= 0)
            continue;
        out.try_emplace(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    return out;
}

bool applyLargeLink(LargeConfig& link, const QString& value, bool fromMobile) {
    const QStringList f = value.split(u',');
    // Empty fields count, so the test also applies to a mobile client's "no link" value: "0,,,,,"
    // passes, a bare "0" is refused.
    if (f.size() <= 5)
        return false;
    const int code = strToIntDef(f[0].trimmed(), -1);
    if (fromMobile && (code == 0 || code == 1)) {
        link.connMode = ConnMode::cmCtrl;
        link.remoteIP = QStringLiteral("0.0.0.0");
        link.remotePort = 7600;
        link.openCloseType = OpenCloseType::octDefault;
        link.cmdDelay = 0;
        link.useCmdDelay = false;
        link.allowOpenCloseCell = false;
        link.factory.clear();
        return true;
    }
    const std::optional<ConnMode> mode = linkMode(code, fromMobile);
    if (!mode)
        return false;
    link.connMode = *mode;
    link.remoteIP = f[1].trimmed();
    link.remotePort = strToIntDef(f[2].trimmed(), 7600);
    const int type = strToIntDef(f[3].trimmed(), 0);
    link.openCloseType = type >= 0 && type <= int(OpenCloseType::octAll)
                             ? OpenCloseType(type)
                             : OpenCloseType::octDefault;
    // An unreadable delay becomes 200 and so switches the delay on; "0" or a negative number
    // switches it off.
    link.cmdDelay = strToIntDef(f[4].trimmed(), 200);
    link.useCmdDelay = link.cmdDelay > 0;
    link.allowOpenCloseCell = boolText(f[5], false);
    link.factory = f.size() > 6 ? f[6].trimmed() : QString();
    return true;
}

}  // namespace vx::scene
