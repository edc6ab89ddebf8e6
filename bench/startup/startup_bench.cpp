// Start-up of the console against the controller emulator on loopback: a data root is
// prepared as for a local run (prepare-run-data) with an automatic login, the console is
// started as its own process (offscreen) and its start-up marks are timed from the process
// start: the first shown main window, and the end of reading the walls back from the
// controller. Both are reported as a share of one second ("shown_share", "read_back_share").
// Also: the console's memory under a flood of large datagrams at its controller port, and
// scripts/run.sh's time to the login form; and the idle console's CPU use with a decoder
// source catalogue ten times a large site's.

#include "controller_emulator/controller_emulator.h"
#include "codecs/sources/catalogue_files.h"
#include "controller_emulator/state_preset.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "remote/soap_codec.h"
#include "remote/soap_operations.h"
#include "soap_client/soap_client.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

// Starts the console, waits for its start-up marks, runs `whileUp` (if any) with the running
// process, and ends it.
Marks startConsole(const QString& root, const std::function<void(QProcess&)>& whileUp = {}) {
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
    if (whileUp && marks.shown && marks.readBack)
        whileUp(console);
    console.kill();
    console.waitForFinished(5000);
    if (marks.shown && marks.readBack)
        marks.error.clear();
    return marks;
}

// A controller emulator on loopback and a data root prepared for it. The console has been
// started once: the first start writes the data root's remaining files and fills the system's
// caches; the measured starts are the ones an operator sees every day.
struct PreparedConsole {
    emu::ControllerEmulator emulator{emu::defaultState()};
    QTemporaryDir dir;
    QString error;
    bool ready = false;

    PreparedConsole() {
        emu::EmulatorOptions o;
        o.udpPort = 0;
        o.forwardPort = 0;
        if (!emulator.start(o, &error) ||
            !prepareDataRoot(dir.path(), emulator.udpPort(), emulator.forwardPort(), error))
            return;
        startConsole(dir.path());
        ready = true;
    }
};

void BM_ConsoleStartUp(benchmark::State& state) {
    PreparedConsole rig;
    if (!rig.ready) {
        state.SkipWithError(qPrintable(rig.error));
        return;
    }
    const QTemporaryDir& dir = rig.dir;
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

// Resident memory of a process in bytes; -1 when it cannot be read.
qint64 residentBytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Runs the event loop for a while (the emulator answers the console meanwhile), keeping the
// largest resident size of the console seen.
void idleFor(int ms, qint64 pid, qint64& largest) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        largest = std::max(largest, residentBytes(pid));
    }
}

// A flood of 3,000 datagrams of 60 KB from the controller's address and port at the console
// while it runs and polls the controller (all of them reach its socket). Reported: the
// console's resident memory before ("idle_mb", the floor), the largest during and after the
// flood, and the growth as a share of the 40 MB allowed ("growth_ratio": goal under 1).
void BM_ControllerPortFlood(benchmark::State& state) {
    PreparedConsole rig;
    if (!rig.ready) {
        state.SkipWithError(qPrintable(rig.error));
        return;
    }
    emu::ControllerEmulator& emulator = rig.emulator;
    const QTemporaryDir& dir = rig.dir;
    const QString big(60 * 1024, QLatin1Char('Q'));
    double idle = 0, peak = 0;
    for (auto _ : state) {
        qint64 idleBytes = -1, largest = -1;
        const Marks m = startConsole(dir.path(), [&](QProcess& console) {
            const qint64 pid = console.processId();
            qint64 settled = -1;
            idleFor(3000, pid, settled);
            idleBytes = residentBytes(pid);
            largest = idleBytes;
            // With range(0) = 1 the controller stays silent meanwhile, so the console's
            // commands wait for their answers all the time.
            if (state.range(0) != 0)
                emulator.faults().setGlobal(emu::FaultRule::silent());
            // Paced a little, so that the datagrams reach the console rather than overflow
            // the system's buffer of its socket.
            for (int i = 0; i < 3000; ++i) {
                emulator.sendUnsolicited(big);
                if (i % 2 == 1)
                    idleFor(1, pid, largest);
            }
            idleFor(3000, pid, largest);
            emulator.faults().clear();
        });
        if (!m.error.isEmpty() || idleBytes <= 0) {
            state.SkipWithError(m.error.isEmpty() ? "no memory figure" : qPrintable(m.error));
            return;
        }
        idle = double(idleBytes);
        peak = double(largest);
    }
    constexpr double kMB = 1024.0 * 1024.0;
    state.counters["idle_mb"] = idle / kMB;
    state.counters["largest_mb"] = peak / kMB;
    state.counters["growth_mb"] = (peak - idle) / kMB;
    state.counters["growth_ratio"] = (peak - idle) / (40 * kMB);
}
BENCHMARK(BM_ControllerPortFlood)
    ->ArgName("silent_controller")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// CPU seconds a process has used (user and system), from /proc; -1 when unreadable.
double processCpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name (which may hold blanks): utime is the 14th field.
    const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13)
        return -1;
    return double(f[11].toLongLong() + f[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Writes a catalogue of `count` decoder sources into the data root's configuration, and the
// remote service's port, callers and listening address into its settings.
void writeSourceCatalogue(const QString& root, int count, quint16 servicePort) {
    codecs::DecSourceMgr catalogue;
    for (int i = 0; i < count; ++i) {
        auto s = std::make_unique<codecs::DecSource>();
        s->ip = QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256);
        s->quality = i % 4;
        s->setDispName(QStringLiteral("Cam-%1").arg(i));
        catalogue.localNode.sources.push_back(catalogue.localSources.add(std::move(s)));
    }
    const QString folder = QDir(root).filePath(QStringLiteral("Config"));
    EncryptIniFile config(QDir(folder).filePath(QStringLiteral("Config.ini")), true);
    codecs::saveToLegacyFiles(catalogue, config, QStringLiteral("DEC"), folder);
    config.updateFile();
    EncryptIniFile settings(QDir(folder).filePath(QStringLiteral("Setting.ini")), false);
    const QString section = QStringLiteral("RemoteAccess");
    settings.writeInteger(section, QStringLiteral("ServicePort"), servicePort);
    settings.writeString(section, QStringLiteral("ListenAddresses"), QStringLiteral("127.0.0.1"));
    settings.writeString(section, QStringLiteral("AllowedCallers"), QStringLiteral("127.0.0.1"));
    settings.updateFile();
}

quint16 freeTcpPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// The console at rest with 3,000 decoder sources (the floor) and with 30,000 (ten times a
// large site), its remote service and web page on as by default: the share of one core it
// uses over 5 s once it has read the walls back and listed its sources to a remote call.
// "idle_ratio" is the share at 30,000 over the share at 3,000 (goal: at most 1.5, the idle
// cost does not grow with the sources). The run stops when the remote service does not list
// every source.
void BM_IdleConsoleWithTenTimesTheSources(benchmark::State& state) {
    PreparedConsole rig;
    if (!rig.ready) {
        state.SkipWithError(qPrintable(rig.error));
        return;
    }
    constexpr int kIdleMs = 5000;
    const int counts[] = {3000, 30000};
    double share[2] = {};
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const quint16 port = freeTcpPort();
            writeSourceCatalogue(rig.dir.path(), counts[k], port);
            QString error;
            const Marks m = startConsole(rig.dir.path(), [&](QProcess& console) -> void {
                const QByteArray call = remote::encodeRequest(
                    remote::operationSpec(remote::Op::GetAllDecoderSources), {remote::SoapValue::ofString({})});
                const tools::HttpResult listed =
                    tools::soapCall(QStringLiteral("127.0.0.1"), port, call, {}, 30000);
                const QByteArray want = "<return xsi:type=\"xsd:int\">" + QByteArray::number(counts[k]);
                if (!listed.body.contains(want)) {
                    error = QStringLiteral("the remote service did not list %1 sources: %2 %3")
                                .arg(counts[k]).arg(listed.status).arg(listed.error);
                    return;
                }
                qint64 unused = -1;
                idleFor(1000, console.processId(), unused);
                const double before = processCpuSeconds(console.processId());
                idleFor(kIdleMs, console.processId(), unused);
                share[k] = (processCpuSeconds(console.processId()) - before) * 1000.0 / kIdleMs;
            });
            if (!m.error.isEmpty() || !error.isEmpty()) {
                state.SkipWithError(qPrintable(m.error.isEmpty() ? error : m.error));
                return;
            }
        }
    }
    state.counters["core_share_3000"] = share[0];
    state.counters["core_share_30000"] = share[1];
    state.counters["idle_ratio"] = share[0] > 0 ? share[1] / share[0] : 0;
    state.counters["idle_ratio_goal"] = 1.5;
}
BENCHMARK(BM_IdleConsoleWithTenTimesTheSources)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Seconds from starting `program` (in a session of its own) until it writes the
// "first-window" mark; the whole session is ended then. Nothing when it does not come.
std::optional<double> secondsToFirstWindow(const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VX_STARTUP_MARKS"), QStringLiteral("1"));
    env.insert(QStringLiteral("VX_BUILD_DIR"), QStringLiteral(VX_BUILD_DIR));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setChildProcessModifier([] { ::setsid(); });
    std::optional<double> at;
    QElapsedTimer clock;
    QEventLoop loop;
    QByteArray out;
    QObject::connect(&p, &QProcess::readyRead, &loop, [&] {
        out += p.readAll();
        if (!at && out.contains("startup-mark first-window")) {
            at = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            loop.quit();
        }
    });
    QObject::connect(&p, &QProcess::finished, &loop, [&] { loop.quit(); });
    QTimer::singleShot(kTimeoutMs * 10, &loop, [&] { loop.quit(); });
    clock.start();
    p.start(program, args);
    loop.exec();
    p.disconnect();
    if (p.state() != QProcess::NotRunning) {
        ::kill(-static_cast<pid_t>(p.processId()), SIGTERM);  // the script stops its emulators
        if (!p.waitForFinished(20000)) {
            ::kill(-static_cast<pid_t>(p.processId()), SIGKILL);
            p.waitForFinished(5000);
        }
    }
    if (!at)
        std::fprintf(stderr, "%s\n", out.right(2000).constData());
    return at;
}

// scripts/run.sh with an up-to-date build, from its start to the login form: as a share of
// the 3 s goal ("goal_ratio": goal under 1), and the floor, the console alone started to its
// login form with the same data root ("floor_s"). The first run (which may build and make the
// stream file) is left out. With range(0) = 1 the data root has changed before each run (as
// after an operator's session), so the script prepares it again. The script uses fixed
// loopback ports: nothing else may rehearse meanwhile.
void BM_RunScriptToLoginForm(benchmark::State& state) {
    const QString script = QStringLiteral(VX_RUN_SCRIPT);
    if (!secondsToFirstWindow(QStringLiteral("bash"), {script})) {
        state.SkipWithError("run.sh did not show the login form");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        if (state.range(0) != 0 &&
            ::utimensat(AT_FDCWD, VX_BUILD_DIR "/run-data", nullptr, 0) != 0) {
            state.SkipWithError("the data root cannot be touched");
            return;
        }
        const auto s = secondsToFirstWindow(QStringLiteral("bash"), {script});
        if (!s) {
            state.SkipWithError("run.sh did not show the login form");
            return;
        }
        total += *s;
    }
    const double each = total / std::max<double>(1.0, state.iterations());
    double floor = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto s = secondsToFirstWindow(
            QStringLiteral(VX_CONSOLE),
            {QStringLiteral("--data-root"), QStringLiteral(VX_BUILD_DIR "/run-data")});
        if (s)
            floor = std::min(floor, *s);
    }
    state.counters["seconds"] = each;
    state.counters["goal_ratio"] = each / 3.0;
    state.counters["floor_s"] = floor;
}
BENCHMARK(BM_RunScriptToLoginForm)
    ->ArgName("data_changed")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
