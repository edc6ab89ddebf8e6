#include "foundation/monitor/monitor_options.h"

#include "foundation/delphi/comma_text.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/monitor/monitor_text.h"

namespace vx {

namespace {

const QString kSection = QStringLiteral("Monitor");

}  // namespace

MonitorOptions readMonitorOptions(const EncryptIniFile& file, const MonitorOptions& defaults) {
    MonitorOptions o = defaults;
    QStringList history = splitCommaText(file.readString(kSection, QStringLiteral("MonitorData")));
    while (history.size() > kMonitorHistoryLimit)
        history.removeLast();
    o.history = history;
    o.ascData = file.readBool(kSection, QStringLiteral("AscData"), defaults.ascData);
    o.ascSend = file.readBool(kSection, QStringLiteral("AscSend"), defaults.ascSend);
    o.stopTimer = file.readBool(kSection, QStringLiteral("StopTimer"), defaults.stopTimer);
    return o;
}

void writeMonitorHistory(EncryptIniFile& file, const QStringList& history) {
    file.writeString(kSection, QStringLiteral("MonitorData"), joinCommaText(history));
}

void writeMonitorChecks(EncryptIniFile& file, const MonitorOptions& options) {
    file.writeBool(kSection, QStringLiteral("AscData"), options.ascData);
    file.writeBool(kSection, QStringLiteral("AscSend"), options.ascSend);
}

void writeMonitorStopTimer(EncryptIniFile& file, bool stopTimer) {
    file.writeBool(kSection, QStringLiteral("StopTimer"), stopTimer);
}

}  // namespace vx
