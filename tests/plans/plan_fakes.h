#pragma once
// Stand-ins for the plan runner's surroundings: a clock the test sets, a matrix driver that
// writes readable commands, and devices that record every operation as one line of text.

#include "drivers/matrix/matrix_driver.h"
#include "plans/plan_devices.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace vx::plantest {

class FakePlanClock final : public plans::PlanClock {
public:
    qint64 steady = 1000;
    QTime time{8, 0};
    QDate date{2026, 3, 2};

    qint64 nowMs() const override { return steady; }
    QTime timeOfDay() const override { return time; }
    QDate today() const override { return date; }
    // Steady time and the wall clock move on together (past midnight into the next day).
    void advance(qint64 ms) {
        steady += ms;
        const qint64 sum = qint64(time.msecsSinceStartOfDay()) + ms;
        date = date.addDays(sum / 86400000);
        time = time.addMSecs(int(ms));
    }
};

// Commands as text: "S<in>><out>" a single switch, "M<in>><out>,..." a multi-switch,
// "R<scene>" a matrix scene, "C<group>@<output>" a cycle group.
class TextMatrixDriver final : public matrix::MatrixDriver {
public:
    explicit TextMatrixDriver(int maxPerCmd = 1) : max_(maxPerCmd) {}
    bool scenes = true;
    bool cycleGroups = true;

    int getMaxSwitchsPerCmd() const override { return max_; }
    bool supportsScene() const override { return scenes; }
    bool supportsCycleGroup() const override { return cycleGroups; }
    MatrixCmd getSwitchCmd(quint8, quint8, const MatrixRoute& r) const override {
        return "S" + QByteArray::number(r.input) + ">" + QByteArray::number(r.output);
    }
    MatrixCmd getMultiSwitchCmd(quint8, quint8, std::span<const int> in, std::span<const int> out,
                                int first, int last) const override {
        QByteArray c = "M";
        for (int i = first; i <= last; ++i)
            c += QByteArray::number(in[size_t(i)]) + ">" + QByteArray::number(out[size_t(i)]) +
                 (i < last ? "," : "");
        return c;
    }
    MatrixCmd getCallSceneCmd(quint8, quint8 scene, quint8) const override {
        return "R" + QByteArray::number(scene);
    }
    MatrixCmd getCycleGroupCmd(quint8, quint8 group, quint8 output, quint8) const override {
        return "C" + QByteArray::number(group) + "@" + QByteArray::number(output);
    }

private:
    int max_;
};

class FakePlanDevices : public plans::PlanDevices {
public:
    // What the operations did, one line each; and the status line's texts.
    QStringList log;
    QStringList status;
    std::vector<plans::PlanChannel> inputs;
    std::vector<plans::PlanChannel> windows;
    QSet<QString> sources;
    QMap<QString, QString> clients;  // name -> id
    QSet<int> disabled;              // link ordinals that are not enabled
    std::map<int, std::unique_ptr<TextMatrixDriver>> drivers;
    // Drivers of other kinds (a scripted protocol), looked at after `drivers`.
    std::map<int, std::unique_ptr<matrix::MatrixDriver>> otherDrivers;
    std::map<int, MatrixSet> settings;
    bool hasDisplayWall = true;
    // Runs inside the next scene recall (a call arriving during a device wait).
    std::function<void()> duringRecall;
    // What a controller scene recall ends with (false: not recalled, as with no reply).
    bool recalls = true;
    int busyChanges = 0;
    // The wall groups the current user may operate (bit g: group g).
    int groupMask = 15;
    bool mayOperateGroup(int group) const override {
        return group >= 0 && group < 4 && (groupMask & (1 << group)) != 0;
    }
    // The wall groups the controller has.
    int presentGroups = 15;
    int wallGroupsPresent() const override { return presentGroups; }

    TextMatrixDriver& addDriver(ComType kind, int maxPerCmd, int portStart = 0) {
        drivers[toIndex(kind)] = std::make_unique<TextMatrixDriver>(maxPerCmd);
        settings[toIndex(kind)].comSet.portStart = portStart;
        return *drivers[toIndex(kind)];
    }
    plans::PlanChannel& addInput(int channel, int sub = 0) {
        plans::PlanChannel c;
        c.channel = channel;
        c.subChannel = sub;
        c.listed = true;
        inputs.push_back(c);
        return inputs.back();
    }
    QStringList take() {
        QStringList out = log;
        log.clear();
        return out;
    }

    // Scene recalls answer at once unless `holdScenes`, then when the test runs the completion
    // kept in `heldScenes` (a wall that answers later).
    bool holdScenes = false;
    std::deque<std::function<void(SceneRecall)>> heldScenes;
    // A recall that is not recalled was not answered.
    bool recallsUnanswered = false;
    void recallControllerScene(int sceneId, int group,
                               std::function<void(SceneRecall)> done) override {
        log << QStringLiteral("scene %1@%2").arg(sceneId).arg(group);
        if (auto f = std::exchange(duringRecall, nullptr))
            f();
        if (holdScenes)
            heldScenes.push_back(std::move(done));
        else
            done(recalls              ? SceneRecall::Recalled
                 : recallsUnanswered ? SceneRecall::Unanswered
                                     : SceneRecall::NotRecalled);
    }
    bool recallLargeScreenScene(int sceneId, int group, std::function<void(bool)> sent) override {
        log << QStringLiteral("wall scene %1@%2").arg(sceneId).arg(group);
        if (answers && sent)
            sent(wallLinesSent);  // queued commands go out at once (or not)
        return answers;
    }
    std::optional<plans::PlanChannel> findChannel(int channel, int sub) const override {
        for (const auto& c : inputs) {
            if (c.channel == channel && c.subChannel == sub)
                return c;
        }
        return std::nullopt;
    }
    std::vector<plans::PlanChannel> channels() const override { return inputs; }
    std::vector<plans::PlanChannel> wallWindowInputs() const override { return windows; }
    bool hasDecoderInputs() const override {
        return std::any_of(inputs.begin(), inputs.end(), [](const auto& c) { return c.decoder; });
    }
    bool hasVNCInputs() const override {
        return std::any_of(inputs.begin(), inputs.end(), [](const auto& c) { return c.vnc; });
    }
    bool decoderSourceExists(const QString& id) const override { return sources.contains(id); }
    bool setDecoderWorkMode(int channel, int mode) override {
        log << QStringLiteral("mode %1=%2").arg(channel).arg(mode);
        return answers;
    }
    // Switches are handed over; their outcome is `answers`, told at once or, with
    // `holdOutcomes`, when the test runs the completion kept in `heldOutcomes` (a decoder
    // answering after the plan went on).
    bool holdOutcomes = false;
    std::deque<std::function<void()>> heldOutcomes;
    bool switchDecoderSource(const QString& id, int channel, int sub,
                             std::function<void(bool)> outcome) override {
        log << QStringLiteral("source %1>%2.%3").arg(id).arg(channel).arg(sub);
        if (outcome && holdOutcomes)
            heldOutcomes.push_back([outcome, took = answers] { outcome(took); });
        else if (outcome)
            outcome(answers);
        return true;
    }
    bool switchStreamServerSource(const QString& id, int channel, int window,
                                  std::function<void(bool)> outcome) override {
        log << QStringLiteral("stream %1>%2.%3").arg(id).arg(channel).arg(window);
        if (outcome)
            outcome(answers);
        return true;
    }
    bool setPreConnectSource(int channel, int sub, const QString& id) override {
        log << QStringLiteral("preload %1.%2=%3").arg(channel).arg(sub).arg(id);
        return true;
    }
    std::optional<QString> findVNCClient(const QString& name) const override {
        for (auto it = clients.begin(); it != clients.end(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        }
        return std::nullopt;
    }
    bool switchVNCSource(const QString& id, int channel, int sub,
                         std::function<void(bool)> outcome) override {
        log << QStringLiteral("capture %1>%2.%3").arg(id).arg(channel).arg(sub);
        if (outcome)
            outcome(answers);
        return true;
    }
    bool isDeviceEnabled(ComType kind) const override { return !disabled.contains(toIndex(kind)); }
    matrix::MatrixDriver* matrixDriver(ComType kind) const override {
        if (const auto it = drivers.find(toIndex(kind)); it != drivers.end())
            return it->second.get();
        const auto other = otherDrivers.find(toIndex(kind));
        return other == otherDrivers.end() ? nullptr : other->second.get();
    }
    MatrixSet matrixSettings(ComType kind) const override {
        const auto it = settings.find(toIndex(kind));
        return it == settings.end() ? MatrixSet{} : it->second;
    }
    // Each command is logged when handed over; completions run at once unless `later`, then
    // when release() runs them (a device answering later), never for a receiver that went.
    // Without `answers` they complete as `unanswered` says (a device that did not answer, or
    // could not be reached).
    bool later = false;
    bool answers = true;
    DeviceSend unanswered = DeviceSend::Unanswered;
    std::deque<std::function<void()>> held;
    void sendDeviceCommands(const QByteArrayList& commands, ComType kind, QObject* receiver,
                            std::function<void(DeviceSend)> done) override {
        for (const QByteArray& bytes : commands) {
            bool printable = true;
            for (char c : bytes)
                printable = printable && c >= 0x20 && c < 0x7F;
            log << QStringLiteral("send %1 %2")
                       .arg(toIndex(kind))
                       .arg(printable ? QString::fromLatin1(bytes)
                                      : QString::fromLatin1(bytes.toHex(' ').toUpper()));
        }
        auto complete = [guard = QPointer<QObject>(receiver), done = std::move(done),
                         outcome = answers ? DeviceSend::Done : unanswered] {
            if (guard && done)
                done(outcome);
        };
        if (later)
            held.push_back(std::move(complete));
        else
            complete();
    }
    // Runs the first completion held back; false when none was.
    bool releaseOne() {
        if (held.empty())
            return false;
        auto f = std::move(held.front());
        held.pop_front();
        f();
        return true;
    }
    void recordMatrixRoute(ComType kind, int input, int output) override {
        log << QStringLiteral("status %1 %2>%3").arg(toIndex(kind)).arg(input).arg(output);
    }
    std::optional<bool> sendDisplayWallLines(ComType kind, const QStringList& lines,
                                             std::function<void(bool)> sent) override {
        if (!hasDisplayWall)
            return std::nullopt;
        log << QStringLiteral("wall %1 %2").arg(toIndex(kind)).arg(lines.join(QLatin1Char('|')));
        // Queued lines go out at once (or not: wallLinesSent).
        if (answers && sent)
            sent(wallLinesSent);
        return answers;
    }
    bool wallLinesSent = true;  // whether queued wall lines go out
    void showStatusText(const QString& text) override { status << text; }
    // Notices recorded in the operation log.
    QStringList notices;
    void logPlanNotice(const QString& text) override { notices << text; }
    void setBusy(bool) override { ++busyChanges; }
};

}  // namespace vx::plantest
