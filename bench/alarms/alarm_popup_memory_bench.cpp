// A shift's alarms and the memory the console holds: a hundred alarms through the console's own
// alarm path (the main window shown, its alarm service armed against the simulated HKNetSDK
// alarm host, each trigger datagram running its linkage on the window's thread), each popping
// up one of ten cameras of the same plug-in in the alarm video pop-up "报警图像", which plays
// the camera's RTSP stream (served on loopback by the preview tools' rtsp-serve) until its
// first picture shows and a little longer. Ten cameras are more than the pop-up keeps logged
// in, so players are made and dropped as well as reused.
//
// The console runs about two hundred threads (its device workers, pools and servers); each
// thread that allocates is given one of the allocator's pools, and past eight pools a core
// they are shared out in turn. The benchmark keeps as many threads waiting beside the window
// (each allocated once), so that the pop-up's player meets the allocator as in the console.
//
// The resident memory is read after every alarm. Reported: the resident memory before the
// first alarm ("rss_start_mb"), its growth over the first and the last fifty alarms
// ("growth_first_half_mb", "growth_last_half_mb"), its rise per alarm over the last fifty
// ("late_kb_per_alarm") and the window's longest stall ("stall_ms"). Memory that levels off
// grows in the first alarms (players, decoders and buffers made once) and not in the last;
// the benchmark fails when the last fifty alarms still raise it by more than
// kLateKbPerAlarmLimit each.
// A console that runs for weeks in a control room must not grow with every pop-up.

#include "alarms/alarm_storm.h"
#include "alarms/alarm_video_popup.h"
#include "codecs/camera_stream.h"
#include "foundation/plugins/frame_service.h"
#include "foundation/plugins/play_state_watch.h"
#include "main/connection/controller_info.h"
#include "main/services/alarm_service.h"
#include "main/shell/main_window.h"
#include "main/shell/window_ui_state.h"
#include "main/support/process_state.h"
#include "stall_probe.h"
#include "testsupport/temp_data_root.h"
#include "toolkit_start.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QUdpSocket>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vx;

constexpr int kAlarms = 100;
constexpr int kCameras = 10;
// The resident memory over the last fifty alarms may rise by this much per alarm at most (the
// slope of a straight line fitted through them: the pictures of one pop-up come and go, so
// single readings move by a few megabytes either way). Players that leave their pictures and
// decoders' buffers behind in the allocator pools they meet in turn add 55 to 160 KB each
// here (the console, with its own threads' allocations between pop-ups, about 3 MB); players
// on kept threads add under 20.
constexpr double kLateKbPerAlarmLimit = 32.0;
// How long each pop-up plays after its first picture showed.
constexpr int kPlayMs = 400;
// The threads of the console besides the window's, kept waiting.
constexpr int kConsoleThreads = 200;

// Threads that allocated once and wait until the object goes, as the console's workers do.
class WaitingThreads {
public:
    explicit WaitingThreads(int count) {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this, i] {
                std::vector<char> used(std::size_t(1024 + i));  // the thread takes its pool
                benchmark::DoNotOptimize(used.data());
                std::unique_lock lock(mutex_);
                ended_.wait(lock, [this] { return ending_; });
            });
        }
    }
    ~WaitingThreads() {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        ended_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

double mb(qint64 bytes) {
    return double(bytes) / (1024.0 * 1024.0);
}

// The slope, in kilobytes per alarm, of the least-squares line through readings[from..].
double kbPerAlarm(const std::vector<qint64>& readings, std::size_t from) {
    const double n = double(readings.size() - from);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = from; i < readings.size(); ++i) {
        const double x = double(i), y = double(readings[i]) / 1024.0;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double d = n * sxx - sx * sx;
    return d > 0 ? (n * sxy - sx * sy) / d : 0;
}

// The preview tools' RTSP server serving the camera stream file on loopback.
class CameraServer {
public:
    ~CameraServer() {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(3000))
                server_.kill();
            server_.waitForFinished(3000);
        }
    }
    // The port it serves on; 0 with `why` when it could not start.
    quint16 start(std::string& why) {
        const QString file = bench::cameraStreamFile(QStringLiteral("alarm-camera.h264"), 640, 360, 125, 25);
        if (file.isEmpty()) {
            why = "no camera stream (the ffmpeg program is missing)";
            return 0;
        }
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/rtsp-serve");
        if (!QFileInfo(program).isExecutable()) {
            why = "rtsp-serve is not built";
            return 0;
        }
        server_.start(program, {file, QStringLiteral("--port"), QStringLiteral("0")});
        QByteArray out;
        bench::turnUntil(
            [&] {
                out += server_.readAllStandardOutput();
                return out.contains('\n') || server_.state() == QProcess::NotRunning;
            },
            20000);
        const qsizetype at = out.indexOf("url=");
        if (at < 0) {
            why = "the RTSP server did not start: " + server_.readAllStandardError().toStdString();
            return 0;
        }
        const QString url = QString::fromLatin1(out.mid(at + 4).trimmed());  // rtsp://host:port/path
        return quint16(url.section(u':', 2).section(u'/', 0, 0).toUInt());
    }

private:
    QProcess server_;
};

// One alarm host on 127.0.0.1:`hostPort` whose inputs 0..kCameras-1 pop up a camera each: the
// same stream on 127.0.0.1:`cameraPort`, told apart by their channels.
alarms::AlarmConfig popupConfig(quint16 hostPort, quint16 cameraPort) {
    alarms::AlarmConfig config;
    alarms::HostInfo host;
    host.hostName = QStringLiteral("Shift");
    host.host = QStringLiteral("127.0.0.1");
    host.port = hostPort;
    host.userName = QStringLiteral("admin");
    host.password = QStringLiteral("shift");
    config.hosts.push_back(host);
    for (int i = 0; i < kCameras; ++i) {
        alarms::AlarmCfgItem e;
        e.alarmHostName = host.hostName;
        e.alarmInPortNum = i;
        e.sourceType = QLatin1String(alarms::kSourceIpc);
        e.deviceIP = QStringLiteral("127.0.0.1");
        e.devicePort = cameraPort;
        e.deviceUserName = QStringLiteral("admin");
        e.devicePassword = QStringLiteral("camera");
        e.deviceChannel = i + 1;
        e.sdkName = QStringLiteral("HKNetSDK");
        config.items.push_back(e);
    }
    return config;
}

// Whether the pop-up's pane shows a picture of the camera it plays.
bool popupShowsPicture(IxPluginsSrv& plugins, alarms::AlarmVideoPopup* popup) {
    if (!popup || !popup->isVisible() || popup->playingAddress().isEmpty())
        return false;
    IxPlugin* plugin = plugins.findPlugin(u"HKNetSDK");
    if (!plugin)
        return false;
    for (int i = 0; i < plugin->playerCount(); ++i) {
        IxDevice* player = plugin->getPlayer(i);
        if (player && player->getPlayWindow() == popup->paneHandle()) {
            IxPlayState* state = playStateOf(player);
            return state && state->getPlayState() == kPlayPlaying;
        }
    }
    return false;
}

void BM_HundredAlarmPopupsHoldMemory(benchmark::State& state) {
    bench::startToolkitAsTheConsoleDoes();
    for (auto _ : state) {
        test::freeProcessState();
        test::TempDataRoot root;
        test::writeEdition(root, [](OEMConfig& e) { e.supportLocPlay = true; });
        if (!bench::installSimulatedAlarmHost(root.path())) {
            state.SkipWithError("the simulated alarm plug-in could not be installed");
            return;
        }
        std::string why;
        CameraServer camera;
        const quint16 cameraPort = camera.start(why);
        if (cameraPort == 0) {
            state.SkipWithError(why.c_str());
            return;
        }
        WaitingThreads consoleThreads(kConsoleThreads);
        FrameService frame;
        ControllerInfo info;
        auto window = std::make_unique<MainWindow>();
        auto ui = std::make_unique<WindowUiState>(*window, info);
        window->resize(1366, 768);
        window->show();
        bench::turnFor(300);
        auto service = std::make_unique<MainAlarms>(&frame.pluginsSrv());
        MainAlarms::Parts parts;
        parts.window = window.get();
        service->attach(parts);
        const quint16 hostPort = bench::freeUdpPort();
        service->runtime().setConfig(popupConfig(hostPort, cameraPort));
        window->action(QStringLiteral("actSetupAlarmChan"))->trigger();  // "布防"
        bench::turnUntil([&] { return service->runtime().pendingHostCalls() == 0; }, 30000);
        if (!service->runtime().armed()) {
            state.SkipWithError("the alarm host was not armed");
            return;
        }
        int settled = 0;
        QObject::connect(&service->runtime(), &alarms::AlarmRuntime::requestFinished, window.get(),
                         [&settled](const alarms::AlarmEvent&, int) { ++settled; });
        QUdpSocket trigger;
        bench::StallProbe probe;
        probe.setPhase("alarms");
        probe.start();
        std::vector<qint64> resident;
        resident.push_back(bench::residentBytes());
        for (int i = 0; i < kAlarms && why.empty(); ++i) {
            const QByteArray input = QByteArray::number(i % kCameras);
            trigger.writeDatagram("switch 2000 " + input, QHostAddress::LocalHost, hostPort);
            trigger.writeDatagram("switch 2001 " + input, QHostAddress::LocalHost, hostPort);
            const bool shown = bench::turnUntil(
                [&] {
                    return settled > i && service->popup() &&
                           service->popup()->playingAddress() == QLatin1String("127.0.0.1") &&
                           popupShowsPicture(frame.pluginsSrv(), service->popup());
                },
                30000);
            if (!shown) {
                why = "alarm " + std::to_string(i + 1) + " did not pop up its camera's picture";
                break;
            }
            bench::turnFor(kPlayMs);
            resident.push_back(bench::residentBytes());
        }
        const double stall = probe.stop();
        const std::string where = probe.where();
        service->shutdown();
        service.reset();
        ui.reset();
        window.reset();
        test::freeProcessState();
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
        const qint64 half = resident[kAlarms / 2];
        const double firstHalf = mb(half - resident.front());
        const double lastHalf = mb(resident.back() - half);
        state.counters["rss_start_mb"] = mb(resident.front());
        state.counters["rss_end_mb"] = mb(resident.back());
        state.counters["growth_first_half_mb"] = firstHalf;
        state.counters["growth_last_half_mb"] = lastHalf;
        const double late = kbPerAlarm(resident, std::size_t(kAlarms / 2));
        state.counters["late_kb_per_alarm"] = late;
        state.counters["late_limit_kb_per_alarm"] = kLateKbPerAlarmLimit;
        state.counters["stall_ms"] = stall;
        state.SetLabel(where);
        // The resident memory every ten alarms, to read the curve (also when it failed).
        std::string curve = "resident MB after 0, 10 ... " + std::to_string(kAlarms) + " alarms:";
        for (int i = 0; i <= kAlarms; i += 10) {
            curve += " " + std::to_string(int(mb(resident[std::size_t(i)]) + 0.5));
            if (i > 0)
                state.counters["rss_mb_after_" + std::to_string(i)] = mb(resident[std::size_t(i)]);
        }
        std::fprintf(stderr, "%s\n", curve.c_str());
        if (late > kLateKbPerAlarmLimit) {
            const std::string message = "the resident memory did not level off: over the last " +
                                        std::to_string(kAlarms - kAlarms / 2) + " pop-ups it rose by " +
                                        std::to_string(int(late)) + " KB each";
            state.SkipWithError(message.c_str());
            return;
        }
    }
}
BENCHMARK(BM_HundredAlarmPopupsHoldMemory)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
