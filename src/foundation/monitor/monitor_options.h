#pragma once
// The monitor window's settings: section "Monitor" of the main window's settings file
// (Config/Config.ini): the history of sent texts ("MonitorData", comma text, at most ten),
// and the check boxes "AscData", "AscSend" and "StopTimer".

#include <QStringList>

namespace vx {

class EncryptIniFile;

struct MonitorOptions {
    QStringList history;
    bool ascData = false;
    bool ascSend = false;
    bool stopTimer = false;
};

// Reads the section; `defaults` gives the values of missing keys.
MonitorOptions readMonitorOptions(const EncryptIniFile& file, const MonitorOptions& defaults);
void writeMonitorHistory(EncryptIniFile& file, const QStringList& history);
void writeMonitorChecks(EncryptIniFile& file, const MonitorOptions& options);
void writeMonitorStopTimer(EncryptIniFile& file, bool stopTimer);

}  // namespace vx
