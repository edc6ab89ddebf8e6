/*
 * Works through the clock-driven jobs of the display walls from one periodic tick. A tick first
 * compares the power-on and power-off times of the walls with the clock and hands due commands to
 * the openCloseAll hook, then retries commands a wall did not take, and last looks at the lamps.
 * Timers and waiting commands live in memory, one waiting slot per wall shared by on and off,
 * while the lamp state is kept in the device folder's ini data. At a shutdown, a shared count
 * holds back the final callback until the started closes have ended. The sequencer and link export
 * functions at the end stand alone and use none of this state.
 */
#include "drivers/panels/wall_automation.h"

#include "foundation/app/data_root.h"
#include "foundation/config/time_schedule_config.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/delphi/date_time.h"
#include "foundation/delphi/format_text.h"
#include "foundation/device/device_magr.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/ini_file.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/settings/large_config.h"
#include "foundation/text/gbk_codec.h"

namespace vx {
namespace {

// Days count from 1 for Sunday, as in Delphi, so a Sunday tests the bit weekDay(1), the same one
// the link dialog stores for its first box.
bool weekDayIn(WeekSet days, const QDate& date) {
    return (days & weekDay(delphiDayOfWeek(date))) != 0;
}

constexpr std::array<RegisteredText, 2> kTimedPowerTexts{{
    {"SWallTimedOnNotDone",
     u"大屏幕组 %d 的定时开屏未执行：%d 秒内大屏幕一直被之前的操作占用或不接受命令，命令没有发出。"},
    {"SWallTimedOffNotDone",
     u"大屏幕组 %d 的定时关屏未执行：%d 秒内大屏幕一直被之前的操作占用或不接受命令，命令没有发出。"},
}};

QString timedPowerText(const char* name) {
    // The static initializer runs once, on the first call, so the texts are registered before
    // resText looks one of them up.
    static const bool registered = [] {
        registerLanguageTexts(kTimedPowerTexts);
        return true;
    }();
    (void)registered;
    return resText(name);
}

}  // namespace

QString WallAutomation::notCarriedOutText(int group, bool open) {
    // Groups count from 0 in the code and from 1 for the operator: group 0 is reported as 1.
    return delphiFormat(timedPowerText(open ? "SWallTimedOnNotDone" : "SWallTimedOffNotDone"),
                        {group + 1, kBusyWaitSeconds});
}

WallAutomation::WallAutomation(Hooks hooks, const QDateTime& start) : hooks_(std::move(hooks)) {
    // The first look notes the time: a time of day already passed at start waits for the
    // next date.
    for (DailyTime& timer : timers_)
        timer.due(start.date(), start.time().msecsSinceStartOfDay(), 0);
}

// Group 0 leaves its number out: group 0, kind 1 gives "SwitchLamp1", and group 2, kind 1 gives
// "SwitchLamp21". The lamp state is found again by this name; with another format LastTime would
// read as 0 and the wall's interval would start anew.
QString WallAutomation::lampSection(int kind, int group) {
    return QStringLiteral("SwitchLamp") + (group == 0 ? QString() : QString::number(group)) +
           QString::number(kind);
}

void WallAutomation::tick(const QDateTime& now) {
    const int nowMs = now.time().msecsSinceStartOfDay();
    // Power on goes first for the walls, then power off. When both times of a wall fall due in the
    // same tick, off is therefore the last command and replaces an on that is still waiting.
    for (int pass = 0; pass < 2; ++pass) {
        const bool open = pass == 0;
        for (int kind = 0; kind < LargeConfig::kLinkKindCount; ++kind)
            for (int group = 0; group < LargeConfig::kGroupCount; ++group) {
                // Every wall's timer looks at the clock on every tick, so one switched on
                // later counts only times that pass from then on.
                DailyTime& timer = timers_[size_t(timerIndex(kind, group, open))];
                const LargeConfig* cfg = getLargeConfig(kind, group);
                const int atMs = cfg ? delphiTimeOf(open ? cfg->openTime : cfg->closeTime)
                                           .msecsSinceStartOfDay()
                                     : 0;
                // Once per date, however the clock moves (a local time that repeats).
                const bool due = timer.due(now.date(), nowMs, atMs);
                if (!cfg || !(open ? cfg->autoOpen : cfg->autoClose))
                    continue;
                // The weekday is looked at after the timer, so a time that passes on an unselected
                // day is used up and not made good on the next selected one.
                if (due && weekDayIn(cfg->openCloseWeekDays, now.date()))
                    runTimed(kind, group, open, now);
            }
    }
    // Commands that wait for their wall are tried again, in the order of the walls.
    for (int kind = 0; kind < LargeConfig::kLinkKindCount; ++kind)
        for (int group = 0; group < LargeConfig::kGroupCount; ++group) {
            std::optional<Waiting>& w = waiting_[size_t(kind * LargeConfig::kGroupCount + group)];
            // A command whose wait began with this very tick has just been tried in the loop
            // above; without this test it would be sent twice in one tick.
            if (!w || w->since == now)
                continue;
            const LargeConfig* cfg = getLargeConfig(kind, group);
            // The switch of the waiting command's own direction decides. The weekday is not asked
            // again, so a command due at 23:59:30 can still go out shortly after midnight.
            if (!cfg || !(w->open ? cfg->autoOpen : cfg->autoClose))
                w.reset();  // the timer was switched off meanwhile
            else
                runTimed(kind, group, w->open, now);
        }
    lampTick(now);
}

// Serves both a command that has just fallen due and the retries from tick. The slot in waiting_
// is filled before the first try and emptied on success or when the wait is over, so a filled slot
// after the call means that tick has to try again.
void WallAutomation::runTimed(int kind, int group, bool open, const QDateTime& now) {
    std::optional<Waiting>& w = waiting_[size_t(kind * LargeConfig::kGroupCount + group)];
    // A retry in the same direction keeps its old `since`; renewing it here would restart the wait
    // on every tick and the command would never run out of time.
    if (!w || w->open != open)
        w = Waiting{open, now};  // a later command takes the place of one still waiting
    if (hooks_.openCloseAll && hooks_.openCloseAll(kind, group, open)) {
        w.reset();
        return;
    }
    // Seconds waited, however the clock moved (set back: counted from now).
    const qint64 waited = w->since.secsTo(now);
    // The try above comes before this test, so the wall gets a last chance at the limit: 59
    // seconds waited keeps the command, 60 gives it up. Without the hook nothing can ever accept
    // it, so it is given up at once.
    if (waited >= kBusyWaitSeconds || waited < 0 || !hooks_.openCloseAll) {
        w.reset();
        if (hooks_.notice)
            hooks_.notice(notCarriedOutText(group, open));
    }
}

// Switches a wall between lamp values 2 and 3 when its interval has passed since the stored
// LastTime. The interval is compared in 64 bits because the dialog allows up to 9999 hours, about
// 36,000,000,000 ms, far beyond a 32-bit int.
void WallAutomation::lampTick(const QDateTime& now) {
    EncryptIniFile* ini = hooks_.deviceData ? hooks_.deviceData() : nullptr;
    if (!ini || !hooks_.control)
        return;  // no device folder open: the lamps wait
    for (int kind = 0; kind < LargeConfig::kLinkKindCount; ++kind)
        for (int group = 0; group < LargeConfig::kGroupCount; ++group) {
            const LargeConfig* cfg = getLargeConfig(kind, group);
            if (!cfg || !cfg->autoSwitchLamp)
                continue;
            LargeControl* c = hooks_.control(kind, group);
            if (!c || !c->canChangeLamp() || !c->protocol())
                continue;
            const int modes = c->protocol()->getLampModes();
            // Both bits are required: modes 12 passes, 4 alone is skipped. The dialog shows its
            // lamp group by the same test.
            if ((modes & 4) == 0 || (modes & 8) == 0)
                continue;
            const QString section = lampSection(kind, group);
            const double last = ini->readFloat(section, QStringLiteral("LastTime"), 0);
            const double nowValue = toDelphiDateTime(now);
            // No stored time, or one ahead of the clock, starts the interval now without
            // switching. On the next tick this wall passes the test and the loop gets on to the
            // walls behind it.
            if (last == 0 || last > nowValue) {
                ini->writeFloat(section, QStringLiteral("LastTime"), nowValue);
                return;  // the other walls wait for the next tick
            }
            // Whole milliseconds, so that exactly the interval counts as passed.
            if (fromDelphiDateTime(last).msecsTo(now) < qint64{cfg->autoSwitchLampMinutes} * 60000)
                continue;
            // With nothing stored the lamp counts as 2, so the first switch goes to 3, the next
            // one back to 2.
            const int lamp = ini->readInteger(section, QStringLiteral("Lamp"), 2) == 3 ? 2 : 3;
            c->switchLamp(Rect(1, 1, c->cols(), c->rows()), lamp, true);
            if (hooks_.repaint)
                hooks_.repaint(group);
            ini->writeInteger(section, QStringLiteral("Lamp"), lamp);
            ini->writeFloat(section, QStringLiteral("LastTime"), nowValue);
        }
}

void WallAutomation::sessionEnding(bool shutdown, std::function<void()> allSent) {
    // One more than the closes running, until they have all been started.
    auto running = std::make_shared<int>(1);
    // The count is shared through the pointer because the callbacks may come after sessionEnding
    // has returned. With two closes it goes 1, 2, 3, then down to 0 with their two ends and the
    // call at the bottom, in whatever order these come.
    auto oneEnded = [running, allSent = std::move(allSent)] {
        if (--*running == 0 && allSent)
            allSent();
    };
    if (shutdown && hooks_.control) {
        for (int kind = 0; kind < LargeConfig::kLinkKindCount; ++kind)
            for (int group = 0; group < LargeConfig::kGroupCount; ++group) {
                LargeControl* c = hooks_.control(kind, group);
                const LargeConfig* cfg = getLargeConfig(kind, group);
                if (!c || !cfg || !cfg->autoCloseWhenShutdown)
                    continue;
                // Counted before the call, so that an end reported from inside closeScreen finds
                // its close already counted. A refused close takes its count back, which relies on
                // its callback not coming as well.
                ++*running;
                if (!c->closeScreen(Rect(1, 1, c->cols(), c->rows()), true,
                                    [oneEnded](const CellCommandResult&) { oneEnded(); }))
                    --*running;
            }
    }
    // Gives up the extra count. When no close was started, this takes it from 1 to 0 and allSent
    // runs before the function returns.
    oneEnded();
}

QByteArray sequencerCommand(int tag, const QString& openDev1, const QString& closeDev1,
                            const QString& openDev2, const QString& closeDev2) {
    // The position in this array is the tag, so the order must stay: tag 2 picks openDev2.
    const QString* texts[] = {&openDev1, &closeDev1, &openDev2, &closeDev2};
    if (tag < 0 || tag > 3)
        return {};
    return gbk::encode(*texts[tag]);
}

SequencerSend sendSequencerCommand(int tag, const TimeSheduleConfig& s, DeviceMagr& magr) {
    const QByteArray cmd =
        sequencerCommand(tag, s.openDev1Cmds, s.closeDev1Cmds, s.openDev2Cmds, s.closeDev2Cmds);
    // An unknown tag and a blank command text both arrive here as empty bytes and count as nothing
    // configured; the device is not touched.
    if (cmd.isEmpty())
        return SequencerSend::NothingConfigured;
    return magr.sendToDevice(cmd, ComType::ctTimeScheduler) == 0 ? SequencerSend::Sent
                                                                 : SequencerSend::Failed;
}

bool exportLinkIni(const LinkExportFacts& facts) {
    const QString path = configFile(QStringLiteral("Config2.ini"));
    IniFile ini;
    ini.load(path);
    const QString option = QStringLiteral("Option");
    // Asked apart from the value, so that a Delay present but empty stays empty and does not
    // become 2000. Both reads must come before the section is erased.
    const bool hadDelay = ini.valueExists(option, QStringLiteral("Delay"));
    const QString delay = ini.readString(option, QStringLiteral("Delay"));
    // Clears keys left from an earlier link, such as COM after a change to TCP or an IP.n beyond
    // the present list.
    ini.eraseSection(option);
    ini.writeInteger(option, QStringLiteral("ScrLine"), facts.screenRows);
    ini.writeInteger(option, QStringLiteral("ScrColumn"), facts.screenColumns);
    ini.writeString(option, QStringLiteral("Delay"), hadDelay ? delay : QStringLiteral("2000"));

    // Without a configuration for the main wall the section holds the screen size and Delay, but
    // no ConnType.
    if (const LargeConfig* cfg = getLargeConfig(0, 0)) {
        switch (cfg->connMode) {
            case ConnMode::cmCtrl:
                if (facts.controllerOnSerial) {
                    ini.writeString(option, QStringLiteral("ConnType"), QStringLiteral("COM"));
                    ini.writeString(option, QStringLiteral("COM"), facts.controllerComPort);
                    ini.writeInteger(option, QStringLiteral("Baudrate"), facts.controllerBaudRate);
                } else {
                    ini.writeString(
                        option, QStringLiteral("ConnType"),
                        facts.controllerTcp ? QStringLiteral("TCP") : QStringLiteral("UDP"));
                    ini.writeString(option, QStringLiteral("IP"), facts.controllerIP);
                    ini.writeInteger(option, QStringLiteral("Port"), facts.controllerPort);
                }
                break;
            case ConnMode::cmCOM:
                ini.writeString(option, QStringLiteral("ConnType"), QStringLiteral("COM"));
                ini.writeString(option, QStringLiteral("COM"), joinCommaText(cfg->comPorts()));
                ini.writeInteger(option, QStringLiteral("Baudrate"), cfg->baundRate);
                break;
            case ConnMode::cmUDP:
            case ConnMode::cmTCP: {
                ini.writeString(option, QStringLiteral("ConnType"),
                                cfg->connMode == ConnMode::cmUDP ? QStringLiteral("UDP")
                                                                 : QStringLiteral("TCP"));
                ini.writeString(option, QStringLiteral("IP"), cfg->remoteIP);
                ini.writeInteger(option, QStringLiteral("Port"), cfg->remotePort);
                const QStringList entries = splitCommaText(cfg->scrIPs);
                // The keys are numbered by position in the list, from 1: the first entry becomes
                // IP.1 whatever screen it belongs to.
                for (int i = 0; i < entries.size(); ++i)
                    ini.writeString(option, QStringLiteral("IP.%1").arg(i + 1),
                                    valueOf(entries[i]));
                break;
            }
        }
    }
    return ini.save(path);
}

}  // namespace vx
