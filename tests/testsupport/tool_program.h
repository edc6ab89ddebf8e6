#pragma once
// Where a tool program of this build is (an emulator, a helper): in the folder ctest names
// (VX_TOOLS_DIR), else, for a test program run directly, in the tools folder beside the
// tests folder. And such a program in a process of its own, which a test can stop (SIGSTOP),
// let go on (SIGCONT) or kill as an operator's device goes away, with the lines it prints.

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <csignal>

namespace vx::test {

inline QString toolProgram(const QString& name) {
    QString dir = qEnvironmentVariable("VX_TOOLS_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools");
    return dir + u'/' + name;
}

class ToolProcess {
public:
    static constexpr int kWaitMs = 10000;

    ~ToolProcess() { end(); }

    // Starts the tool `name` with `args`; the first line it prints (its ready line), empty
    // when it did not start or print one in time. The lines of an earlier run stay.
    QString start(const QString& name, const QStringList& args) {
        process_.start(toolProgram(name), args);
        if (!process_.waitForStarted(kWaitMs) ||
            !QTest::qWaitFor([&] { return process_.canReadLine(); }, kWaitMs))
            return {};
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    void end() {
        if (process_.state() == QProcess::NotRunning)
            return;
        signal(SIGCONT);
        process_.kill();
        process_.waitForFinished(kWaitMs);
    }
    void signal(int number) { ::kill(pid_t(process_.processId()), number); }
    // The lines it printed after its ready line, so far.
    const QStringList& lines() {
        while (process_.canReadLine())
            lines_ << QString::fromUtf8(process_.readLine()).trimmed();
        return lines_;
    }

private:
    QProcess process_;
    QStringList lines_;
};

}  // namespace vx::test
