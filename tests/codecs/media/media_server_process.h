#pragma once
// The media server emulator program (tools/) in a process of its own on loopback, so a test can
// stop (SIGSTOP), continue (SIGCONT) or kill it as an operator's server goes away; its frames
// as it prints them.

#include "testsupport/tool_program.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace vx::codecs::test {

inline constexpr int kMediaServerWaitMs = 10000;

inline QString mediaServerProgram() {
    return vx::test::toolProgram(QStringLiteral("media-server-emulator"));
}

// The emulator program; its frames as it prints them.
class MediaServerProcess {
public:
    ~MediaServerProcess() { end(); }

    // Starts it on `port` (0: one the system chooses); the port it listens on, 0 on failure.
    int start(int port) {
        process_.start(mediaServerProgram(), {QStringLiteral("--port"), QString::number(port),
                                              QStringLiteral("--mcu-port"), QStringLiteral("0")});
        if (!process_.waitForStarted(kMediaServerWaitMs) ||
            !QTest::qWaitFor([&] { return process_.canReadLine(); }, kMediaServerWaitMs))
            return 0;
        const QString ready = QString::fromUtf8(process_.readLine());
        const auto m = QRegularExpression(QStringLiteral("command=127\\.0\\.0\\.1:(\\d+)")).match(ready);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }
    // Kills it and starts it again on `port`; false when the port could not be had back.
    bool restartOn(int port) {
        end();
        // The port a killed server held can take a moment to be free again.
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (start(port) == port)
                return true;
            end();
            QTest::qWait(200);
        }
        return false;
    }
    void end() {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process_.processId()), SIGCONT);
        process_.kill();
        process_.waitForFinished(kMediaServerWaitMs);
    }
    void signal(int number) { ::kill(pid_t(process_.processId()), number); }
    // Frames received that it printed so far and that start with `head` (hex as it prints).
    int framesSeen(const QByteArray& head) {
        while (process_.canReadLine())
            lines_ << process_.readLine();
        return int(std::count_if(lines_.begin(), lines_.end(), [&head](const QByteArray& line) {
            return line.startsWith(QByteArray("<- ").append(head));
        }));
    }
    int openFramesSeen() { return framesSeen("ff 05 00 00"); }
    int channelQueriesSeen() { return framesSeen("ff 05 01 02"); }

private:
    QProcess process_;
    QByteArrayList lines_;
};

}  // namespace vx::codecs::test
