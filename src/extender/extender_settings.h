#pragma once
// The extender tool's settings, section [Extender] of "Config/Setting.ini" (a scrambled
// settings file): the box account the tool logs in with, the word the upgrade password is
// made from, the ports, the broadcast addresses of discovery and the firmware folder. The
// account and the word have no built-in value: without them the tool says so instead of
// logging in or upgrading.
//
//   BoxUser, BoxPassword     the boxes' built-in account
//   UpgradeSalt              the word boxes check upgrade passwords with
//   BoxPort                  64999
//   LocalPortBase            65001 (the console's ports are searched from here to 65535)
//   TftpPort                 69 (below 1024 the program needs CAP_NET_BIND_SERVICE)
//   TftpAddress              the IPv4 address the TFTP service listens on; empty: every
//                            address (boxes fetch their firmware over the LAN)
//   BroadcastAddresses       comma-separated; empty: every adapter's directed broadcast
//   DiscoveryIntervalMs      30000
//   FirmwareFolder           "data" below the data root

#include <QString>
#include <QStringList>

namespace vx::extender {

struct ExtenderSettings {
    QString boxUser, boxPassword;
    QString upgradeSalt;
    int boxPort = 64999;
    int localPortBase = 65001;
    int tftpPort = 69;
    QString tftpAddress;  // empty: every IPv4 address
    QStringList broadcastAddresses;
    int discoveryIntervalMs = 30000;
    QString firmwareFolder;  // absolute; empty: "data" below the data root

    // Timings of the exchanges (tests shorten them).
    int replyTimeoutMs = 5000;
    int upgradeTimeoutMs = 10000;
    int discoveryAnswerWindowMs = 5000;  // a cycle nobody answers ends after this
    int applyTickMs = 200;
    int statusCycleMs = 20000;

    bool hasAccount() const { return !boxUser.isEmpty() && !boxPassword.isEmpty(); }
    // Why the settings file gave nothing this run (damaged and kept aside, or unreadable), in
    // the current language; empty when it was read or was never written.
    QString unreadSettings;
    QString firmwareDir() const;
};

ExtenderSettings loadExtenderSettings();
// Writes the settings to "Config/Setting.ini" (the run preparation, tests); false on failure.
bool saveExtenderSettings(const ExtenderSettings& settings);
// Stores the box account (BoxUser, BoxPassword) through the console's own settings object,
// which keeps "Config/Setting.ini", so its next save keeps the account; false when the file
// could not be written.
bool storeBoxAccount(const QString& user, const QString& password);

}  // namespace vx::extender
