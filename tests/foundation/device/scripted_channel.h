#pragma once
// A controller channel for command family tests: queued frames and sent frames are
// recorded, each sent frame is answered with the lines of a script, and the waits run on a
// manual clock (a read that finds nothing moves the clock by its wait; with `linkGone` it
// says at once that it could not wait).

#include "foundation/device/controller_channel.h"
#include "foundation/device/manual_clock.h"
#include "foundation/device/reply_wait.h"

#include <QByteArrayList>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace vx::test {

class ScriptedChannel : public ControllerChannel {
public:
    // Lines (the text between "<" and ">") answering one sent frame.
    std::function<QByteArrayList(const QByteArray& frame)> script;
    // Answers every frame with the same lines.
    void answer(QByteArrayList lines) {
        script = [lines](const QByteArray&) { return lines; };
    }

    int queueCommand(const QByteArray& frame, int timeoutMs) override {
        if (frame.isEmpty())
            return -1;
        queued.emplace_back(frame, timeoutMs);
        return 0;
    }
    bool commandsEnabled() const override { return enabled; }
    bool isBusy() const override { return exclusiveDepth > 0; }
    bool offlineMode() const override { return offline; }
    bool isDevMode() const override { return devMode; }
    bool isBrenholt() const override { return brenholt; }
    bool isChannelVersion() const override { return channelVersion; }
    bool waitIdle(int) override { return true; }
    void delay(int ms) override {
        delays.push_back(ms);
        clock.advance(ms);
    }
    bool beginExclusive(bool, int timeoutMs) override {
        ++exclusiveTries;
        if (!linkFree) {
            clock.advance(timeoutMs);
            return false;
        }
        ++exclusiveDepth;
        pending.clear();
        return true;
    }
    void endExclusive() override { --exclusiveDepth; }
    bool sendToController(const QByteArray& frame, bool forceNetwork, bool broadcast) override {
        sent.append(frame);
        sentFlags.emplace_back(forceNetwork, broadcast);
        if (!sendOk)
            return false;
        if (script) {
            for (const QByteArray& line : script(frame))
                pending.push_back(line);
        }
        return true;
    }
    LineRead readLine(int waitMs, bool) override {
        ++reads;
        if (!pending.empty()) {
            QByteArray line = pending.front();
            pending.pop_front();
            clock.advance(msPerLine);
            return {std::move(line)};
        }
        if (linkGone)
            return LineRead::nothingWithoutWaiting();
        clock.advance(qMax(waitMs, 1));
        return {};
    }
    QByteArray waitReplyOf(QByteArrayView keyword, int timeoutMs) override {
        return collectKeywordReply(keyword, timeoutMs, clock,
                                   [this](int w) { return readLine(w, false); });
    }
    void reportProgress(int percent) override { progress.push_back(percent); }
    const MonotonicClock& linkClock() const override { return clock; }

    QByteArrayList queuedFrames() const {
        QByteArrayList out;
        for (const auto& q : queued)
            out.append(q.first);
        return out;
    }

    ManualClock clock;
    int msPerLine = 1;  // how far the clock moves for each line read
    std::vector<std::pair<QByteArray, int>> queued;
    QByteArrayList sent;
    std::vector<std::pair<bool, bool>> sentFlags;
    std::deque<QByteArray> pending;
    std::vector<int> progress;
    std::vector<int> delays;
    bool enabled = true;
    bool offline = false;
    bool devMode = false;
    bool brenholt = false;
    bool channelVersion = false;
    bool linkFree = true;
    bool sendOk = true;
    bool linkGone = false;
    int reads = 0;
    int exclusiveDepth = 0;
    int exclusiveTries = 0;
};

}  // namespace vx::test
