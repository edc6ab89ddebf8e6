#pragma once
// The matrix emulator program (tools/) in a process of its own on loopback, with its UDP port,
// TCP port and pseudo-terminal, so a test can stop it (SIGSTOP), let it go on (SIGCONT) or
// kill it as an operator's matrix is; the lines it prints (every frame received and sent).

#include "testsupport/tool_program.h"

#include <QRegularExpression>

namespace vx::test {

inline QString matrixEmulatorProgram() {
    return toolProgram(QStringLiteral("matrix-emulator"));
}

class MatrixEmulatorProcess {
public:
    // Starts it with its three transports and `args` besides; false when it did not get ready.
    bool start(const QStringList& args = {}) {
        const QString ready = process_.start(
            QStringLiteral("matrix-emulator"),
            QStringList{QStringLiteral("--udp"), QStringLiteral("0"), QStringLiteral("--tcp"),
                        QStringLiteral("0"), QStringLiteral("--pty")} +
                args);
        const auto udp = QRegularExpression(QStringLiteral("udp=[^ ]*:(\\d+)")).match(ready);
        const auto tcp = QRegularExpression(QStringLiteral("tcp=[^ ]*:(\\d+)")).match(ready);
        const auto pty = QRegularExpression(QStringLiteral("pty=(\\S+)")).match(ready);
        if (!udp.hasMatch() || !tcp.hasMatch() || !pty.hasMatch())
            return false;
        udpPort = quint16(udp.captured(1).toUInt());
        tcpPort = quint16(tcp.captured(1).toUInt());
        ptyPath = pty.captured(1);
        return true;
    }
    void signal(int number) { process_.signal(number); }
    const QStringList& lines() { return process_.lines(); }
    // How many lines ending with `tail` (a frame or answer as it prints them) it printed.
    int printed(const QString& tail) {
        int n = 0;
        for (const QString& line : lines())
            n += line.endsWith(tail) ? 1 : 0;
        return n;
    }

    quint16 udpPort = 0;
    quint16 tcpPort = 0;
    QString ptyPath;

private:
    ToolProcess process_;
};

}  // namespace vx::test
