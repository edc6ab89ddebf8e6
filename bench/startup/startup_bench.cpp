// Start-up of the console against the controller emulator on loopback: a data root is
// prepared as for a local run (prepare-run-data) with an automatic login, the console is
// started as its own process (offscreen) and its start-up marks are timed from the process
// start: the first shown main window, and the end of reading the walls back from the
// controller. Both are reported as a share of one second ("shown_share", "read_back_share").

#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/ini/encrypt_ini_file.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <optional>

namespace {

using namespace vx;

constexpr int kTimeoutMs = 60000;

struct Marks {
    std::optional<double> shown;     // seconds from the process start
    std::optional<double> readBack;  // seconds from the process start
    QString error;
};

bool prepareDataRoot(const QString& root, quint16 udpPort, quint16 forwardPort, QString& error) {
    QProcess prepare;
    prepare.start(
        QStringLiteral(VX_PREPARE_RUN_DATA),
        {QStringLiteral("--data-root"), root, QStringLiteral("--controller-port"),
         QString::number(udpPort), QStringLiteral("--forward-port"), QString::number(forwardPort)});
    if (!prepare.waitForFinished(kTimeoutMs) || prepare.exitCode() != 0) {
        error = QStringLiteral("prepare-run-data failed: ") +
                QString::fromLocal8Bit(prepare.readAllStandardError());
        return false;
    }
    // The operator account logs in by itself (with the -NLogin switch).
    EncryptIniFile settings(QDir(root).filePath(QStringLiteral("Config/Setting.ini")), false);
    settings.writeString(QStringLiteral("Security"), QStringLiteral("AutoLoginUser"),
                         QStringLiteral("Operator"));
    settings.updateFile();
    return true;
}

Marks startConsole(const QString& root) {
    Marks marks;
    QProcess console;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VX_BROADCAST_ADDRESS"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("VX_STARTUP_MARKS"), QStringLiteral("1"));
    console.setProcessEnvironment(env);
    QElapsedTimer clock;
    QEventLoop loop;
    QByteArray pending;
    QObject::connect(&console, &QProcess::readyReadStandardError, &loop, [&] {
        pending += console.readAllStandardError();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            const double at = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            if (line == "startup-mark shown" && !marks.shown)
                marks.shown = at;
            else if (line == "startup-mark read-back" && !marks.readBack)
                marks.readBack = at;
        }
        if (marks.shown && marks.readBack)
            loop.quit();
    });
    QObject::connect(&console, &QProcess::finished, &loop, [&] {
        marks.error = QStringLiteral("the console ended before reading back");
        loop.quit();
    });
    QTimer::singleShot(kTimeoutMs, &loop, [&] {
        marks.error = QStringLiteral("no read-back within the time limit");
        loop.quit();
    });
    clock.start();
    console.start(QStringLiteral(VX_CONSOLE),
                  {QStringLiteral("--data-root"), root, QStringLiteral("-NLogin")});
    loop.exec();
    console.disconnect();
    console.kill();
    console.waitForFinished(5000);
    if (marks.shown && marks.readBack)
        marks.error.clear();
    return marks;
}

void BM_ConsoleStartUp(benchmark::State& state) {
    emu::ControllerEmulator emulator(emu::defaultState());
    emu::EmulatorOptions o;
    o.udpPort = 0;
    o.forwardPort = 0;
    QString error;
    if (!emulator.start(o, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    QTemporaryDir dir;
    if (!prepareDataRoot(dir.path(), emulator.udpPort(), emulator.forwardPort(), error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    // The first start writes the data root's remaining files and fills the system's caches;
    // the measured starts are the ones an operator sees every day.
    startConsole(dir.path());
    double shown = 0;
    double readBack = 0;
    for (auto _ : state) {
        const Marks m = startConsole(dir.path());
        if (!m.error.isEmpty()) {
            state.SkipWithError(qPrintable(m.error));
            return;
        }
        shown += *m.shown;
        readBack += *m.readBack;
    }
    const double n = std::max<double>(1.0, state.iterations());
    state.counters["shown_share"] = shown / n;  // of one second
    state.counters["read_back_share"] = readBack / n;
}
BENCHMARK(BM_ConsoleStartUp)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
