#pragma once
// The media server emulator program (tools/) in a process of its own on loopback, so a test can
// stop (SIGSTOP), continue (SIGCONT) or kill it as an operator's server goes away; its frames
// as it prints them.

#include "testsupport/tool_program.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace vx::codecs::test {

inline constexpr int kMediaServerWaitMs = vx::test::ToolProcess::kWaitMs;

inline QString mediaServerProgram() {
    return vx::test::toolProgram(QStringLiteral("media-server-emulator"));
}

// The emulator program; its frames as it prints them.
class MediaServerProcess {
public:
    // Starts it on `port` (0: one the system chooses); the port it listens on, 0 on failure.
    int start(int port) {
        const QString ready = process_.start(
            QStringLiteral("media-server-emulator"),
            {QStringLiteral("--port"), QString::number(port), QStringLiteral("--mcu-port"),
             QStringLiteral("0")});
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
    void end() { process_.end(); }
    void signal(int number) { process_.signal(number); }
    // Frames received that it printed so far and that start with `head` (hex as it prints).
    int framesSeen(const QByteArray& head) {
        const QString start = QStringLiteral("<- ") + QString::fromLatin1(head);
        const QStringList& lines = process_.lines();
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&start](const QString& line) { return line.startsWith(start); }));
    }
    int openFramesSeen() { return framesSeen("ff 05 00 00"); }
    int channelQueriesSeen() { return framesSeen("ff 05 01 02"); }

private:
    vx::test::ToolProcess process_;
};

}  // namespace vx::codecs::test
