#pragma once
// Timed work on the display walls: power on and off at the configured times of day and
// weekdays, automatic lamp alternation, switching walls off when the machine shuts down,
// the sequential power controller's command strings, and the export of the main wall's
// link to Config/Config2.ini for programs outside the console.

#include "foundation/services/large_control.h"
#include "foundation/settings/large_config.h"
#include "foundation/util/daily_time.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace vx {

class DeviceMagr;
class EncryptIniFile;
class TimeSheduleConfig;

class WallAutomation {
public:
    struct Hooks {
        // Whole-wall power of (kind, group), silent; the command's result.
        std::function<bool(int kind, int group, bool open)> openCloseAll;
        // The runtime of (kind, group) or nullptr.
        std::function<LargeControl*(int kind, int group)> control;
        std::function<void(int group)> repaint;
        // The device folder's Config.ini as the main window holds it (scrambled, written by
        // its own delayed save); nullptr while no device folder is open. The lamp state is
        // read from and written to it in memory: the automation never opens the file itself.
        std::function<EncryptIniFile*()> deviceData;
        // Tells the operator, without stopping the window (the status line and the operation
        // log), that a timed power command could not be carried out.
        std::function<void(const QString& text)> notice;
    };

    // How long a timed power command waits for a wall busy with an earlier operation: it is
    // tried again on every tick until then, and told as not carried out after it.
    static constexpr int kBusyWaitSeconds = 60;

    // The text telling that a wall's timed power command was not carried out.
    static QString notCarriedOutText(int group, bool open);

    // The previous tick's time of day starts at `start`.
    WallAutomation(Hooks hooks, const QDateTime& start);

    // One timer tick (every second).
    void tick(const QDateTime& now);
    // The session ends: on a real shutdown (not a log-off) every wall configured for it is
    // switched off. `allSent` runs once every close it started has ended (at once when it
    // started none), so the shutdown can be held until the commands are out.
    void sessionEnding(bool shutdown, std::function<void()> allSent = {});

    // The section of a wall's lamp state in the device folder's Config.ini.
    static QString lampSection(int kind, int group);

private:
    void lampTick(const QDateTime& now);
    static int timerIndex(int kind, int group, bool open) {
        return (kind * LargeConfig::kGroupCount + group) * 2 + (open ? 0 : 1);
    }

    // Runs a wall's timed power command; a wall busy with an earlier operation keeps it
    // waiting (a later one for the same wall takes its place).
    void runTimed(int kind, int group, bool open, const QDateTime& now);

    Hooks hooks_;
    // The power-on and power-off time of every wall kind and group.
    std::array<DailyTime, size_t(LargeConfig::kLinkKindCount * LargeConfig::kGroupCount * 2)>
        timers_;
    // A timed power command waiting for its busy wall, per wall kind and group.
    struct Waiting {
        bool open = false;
        QDateTime since;
    };
    std::array<std::optional<Waiting>,
               size_t(LargeConfig::kLinkKindCount * LargeConfig::kGroupCount)>
        waiting_;
};

// The sequential power controller's command for an action: 0 power on, 1 power off, 2 lamps
// on, 3 lamps off; the command text in the system code page, empty when none is configured.
QByteArray sequencerCommand(int tag, const QString& openDev1, const QString& closeDev1,
                            const QString& openDev2, const QString& closeDev2);

enum class SequencerSend { NothingConfigured, Sent, Failed };
// Sends button `tag`'s command of the power controller's settings to the power controller
// device: the text's bytes exactly, without frame, checksum or line end.
SequencerSend sendSequencerCommand(int tag, const TimeSheduleConfig& schedule, DeviceMagr& magr);

// What the link export writes besides the wall's own link.
struct LinkExportFacts {
    int screenRows = 0;     // first group's screen rows
    int screenColumns = 0;  // first group's screen columns
    // The wall controller's link, used when the panels are reached through it.
    bool controllerOnSerial = false;
    QString controllerComPort;
    int controllerBaudRate = 0;
    bool controllerTcp = false;
    QString controllerIP;
    int controllerPort = 0;
};

// Rewrites section [Option] of Config/Config2.ini: the screen size, the reply wait kept
// from the file (2000 when it had none) and the main wall of group 0's link. Errors are
// ignored; false when the file could not be written.
bool exportLinkIni(const LinkExportFacts& facts);

}  // namespace vx
