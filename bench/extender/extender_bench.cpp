// Three measures of the extender tool.
//
// Discovery and the first status check of 200 emulated extender boxes (100 TX, 100 RX) until
// the window's list model holds every box with its status applied. Reported as ratios:
//   - to the floor: 200 bare request/answer exchanges on one socket, one box after the
//     other, measured in the same run;
//   - to the protocol's stated ticks: one 200 ms tick per applied record, 400 records (a
//     discovery record and a status record per box), the time the window's timer needs to
//     apply them. The model is applied here as fast as records arrive, so this ratio says how
//     much of the stated time the exchanges themselves take.
//
// A burst of 1,000 TFTP read requests for a 393 KB firmware file from 1,000 box-like peers (50
// addresses, 20 ports each; each acknowledges every block and sends again after a second of
// silence) while the window's thread owns the TFTP service and turns its event loop with a
// 1 ms timer. Reported: the longest gap between two turns of that loop as a ratio to one
// frame (16.7 ms; goal at most 1) and to the longest gap of the same loop without a burst,
// measured in the same run (the floor), the growth of the resident memory (goal under 40 MB)
// and how many peers were served or refused.

#include "extender/box_discovery.h"
#include "extender/box_protocol.h"
#include "extender/box_tasks.h"
#include "extender/extender_model.h"
#include "extender_emulator/box_emulator.h"

#include "bench_support.h"
#include "extender/tftp_burst.h"
#include "stall_probe.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <algorithm>
#include <functional>

namespace {

using namespace vx;
using namespace vx::extender;

constexpr int kTx = 100, kRx = 100;
constexpr double kTickSeconds = 0.2;

// Turns the event loop until the condition holds or `ms` passed.
bool spinFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

double floorSeconds(tools::BoxEmulator& emulator) {
    QUdpSocket socket;
    socket.bind(QHostAddress::AnyIPv4, 0);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < emulator.count(); ++i) {
        socket.writeDatagram(discoveryRequest(), QHostAddress(emulator.box(i).address),
                             quint16(emulator.port()));
        if (!spinFor([&socket] { return socket.hasPendingDatagrams(); }, 2000))
            return -1;
        socket.receiveDatagram();
    }
    return double(t.nsecsElapsed()) / 1e9;
}

void BM_DiscoveryAndStatusOf200Boxes(benchmark::State& state) {
    tools::EmulatorOptions o;
    o.firstAddress = QStringLiteral("127.0.2.1");
    o.txCount = kTx;
    o.rxCount = kRx;
    o.port = 0;
    o.hubAddress = QStringLiteral("127.0.3.1");
    o.user = QStringLiteral("bench");
    o.password = QStringLiteral("bench-pw");
    tools::BoxEmulator emulator(o);
    if (!emulator.start()) {
        state.SkipWithError(qPrintable(emulator.errorText()));
        return;
    }
    ExtenderSettings settings;
    settings.boxUser = o.user;
    settings.boxPassword = o.password;
    settings.boxPort = emulator.port();
    settings.replyTimeoutMs = 3000;
    double floor = 0, measured = 0;
    int runs = 0;
    for (auto _ : state) {
        const double f = floorSeconds(emulator);
        if (f <= 0) {
            state.SkipWithError("a box did not answer the floor exchange");
            return;
        }
        ExtenderModel model;
        BoxTaskPool pool(settings);
        QObject::connect(&pool, &BoxTaskPool::boxStatus, &model, &ExtenderModel::boxStatus);
        QObject::connect(&pool, &BoxTaskPool::boxOffline, &model, &ExtenderModel::boxOffline);
        int done = 0, reports = 0, silent = 0;
        QObject::connect(&pool, &BoxTaskPool::taskDone, [&done](int) { ++done; });
        // Every box answers its check: a status (TX) or its login (RX), never silence.
        QObject::connect(&pool, &BoxTaskPool::boxStatus, [&reports](const BoxStatusReport&) { ++reports; });
        QObject::connect(&pool, &BoxTaskPool::boxOffline, [&silent](const OfflineBox&) { ++silent; });
        BoxDiscovery::Options d;
        d.boxPort = emulator.port();
        d.broadcastAddresses = {o.hubAddress};
        d.intervalMs = 600000;
        d.answerWindowMs = 60000;
        BoxDiscovery discovery(d);
        QObject::connect(&discovery, &BoxDiscovery::boxFound, &model, &ExtenderModel::boxDiscovered);

        QElapsedTimer t;
        t.start();
        discovery.start();
        const int total = kTx + kRx;
        const bool listed = spinFor(
            [&model, total] {
                while (model.applyNext()) {
                }
                return model.txRows().size() + model.rxRows().size() == total;
            },
            20000);
        for (const BoxTaskData& task : model.startStatusCycle(1000000))
            pool.add(task);
        const bool checked = spinFor(
            [&] {
                while (model.applyNext()) {
                }
                return done == total && model.pendingCount() == 0;
            },
            60000);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        bool answered = reports == total && silent == 0;
        for (const QList<BoxRow>* rows : {&model.txRows(), &model.rxRows()})
            for (const BoxRow& row : *rows)
                answered = answered && row.box.online;
        if (!listed || !checked || !answered ||
            model.txRows().size() + model.rxRows().size() != size_t(total)) {
            state.SkipWithError("the list did not become complete");
            return;
        }
        state.SetIterationTime(seconds);
        floor += f;
        measured += seconds;
        ++runs;
    }
    if (runs > 0) {
        state.counters["floor_s"] = floor / runs;
        state.counters["list_s"] = measured / runs;
        state.counters["ratio_to_floor"] = measured / floor;
        state.counters["ratio_to_ticks"] = (measured / runs) / (2 * (kTx + kRx) * kTickSeconds);
    }
}
BENCHMARK(BM_DiscoveryAndStatusOf200Boxes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- The lists at the window's tick --------------------------------------------------------
//
// 200 boxes that answer discovery and the status check five times each before the window's
// timer ticks (a slow list, answers from two adapters): the lists show every box with its
// newest status after the ticks counted here (goal: one). Reported: the ticks needed, the
// records that waited at most, and the time of those ticks' work as a ratio to the floor,
// measured in the same run: applying 400 records (one discovery and one status record per
// box) once.

BoxRecord benchBox(int i) {
    BoxRecord b;
    b.deviceType = i < kTx ? kTxBox : kRxBox;
    b.mac = QStringLiteral("00:11:22:33:%1:%2").arg(i / 256, 2, 16, QChar(u'0')).arg(i % 256, 2, 16, QChar(u'0'));
    b.deviceId = QStringLiteral("BOX-%1").arg(i);
    b.interfaces.append({QStringLiteral("eth0"), QStringLiteral("127.0.2.%1").arg(i + 1),
                         QStringLiteral("255.255.0.0"), QString(), b.mac});
    return b;
}

BoxStatusReport benchStatus(int i, int linkState) {
    BoxStatusReport s;
    s.mac = benchBox(i).mac;
    s.deviceType = i < kTx ? kTxBox : kRxBox;
    s.usbH1Status = 1;
    s.usbH2Status = 2;
    s.linkState = linkState;
    s.relationIp = i < kTx ? QStringLiteral("127.0.2.%1").arg(kTx + i + 1) : QString();
    s.online = true;
    return s;
}

void BM_ListsKeepUpWith200BoxesAnsweringRepeatedly(benchmark::State& state) {
    constexpr int kBoxes = kTx + kRx, kRounds = 5;
    double floor = 0, measured = 0;
    int ticks = 0, waitedMost = 0, runs = 0;
    for (auto _ : state) {
        {
            ExtenderModel once;
            for (int i = 0; i < kBoxes; ++i)
                once.boxDiscovered(benchBox(i));
            for (int i = 0; i < kBoxes; ++i)
                once.boxStatus(benchStatus(i, 0));
            QElapsedTimer t;
            t.start();
            once.applyPending();
            floor += double(t.nsecsElapsed()) / 1e9;
        }
        ExtenderModel model;
        QElapsedTimer t;
        t.start();
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < kBoxes; ++i)
                model.boxDiscovered(benchBox(i));
            for (int i = 0; i < kBoxes; ++i)
                model.boxStatus(benchStatus(i, round == kRounds - 1 ? 0 : 1));
        }
        waitedMost = std::max(waitedMost, model.pendingCount());
        int runTicks = 0;
        while (model.pendingCount() > 0 && runTicks < 10000) {
            model.applyPending();  // one tick of the window's timer
            ++runTicks;
        }
        measured += double(t.nsecsElapsed()) / 1e9;
        bool current = model.txRows().size() == kTx && model.rxRows().size() == kRx;
        for (const BoxRow& row : model.txRows())
            current = current && row.box.linkState == 0;
        if (!current) {
            state.SkipWithError("the lists did not show every box's newest status");
            return;
        }
        ticks += runTicks;
        ++runs;
    }
    if (runs > 0) {
        state.counters["ticks"] = double(ticks) / runs;
        state.counters["list_behind_s"] = double(ticks) / runs * kTickSeconds;
        state.counters["records_waiting_max"] = waitedMost;
        state.counters["floor_s"] = floor / runs;
        state.counters["ratio_to_floor"] = floor > 0 ? measured / floor : 0;
    }
}
BENCHMARK(BM_ListsKeepUpWith200BoxesAnsweringRepeatedly)->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- TFTP burst ----------------------------------------------------------------------------

void BM_TftpBurstOf1000Requests(benchmark::State& state) {
    QTemporaryDir dir;
    if (!bench::writeBurstFirmware(dir.path())) {
        state.SkipWithError("cannot write the firmware file");
        return;
    }
    double stall = 0, floorStall = 0, growth = 0;
    int served = 0, refused = 0, lost = 0, runs = 0;
    for (auto _ : state) {
        bench::StallProbe probe;
        probe.setPhase("idle");
        probe.start();
        bench::turnFor(1000);
        floorStall += probe.stop();
        const bench::TftpBurstOutcome out = bench::runTftpBurst(probe, dir.path());
        if (!out.started) {
            state.SkipWithError(qPrintable(out.error));
            return;
        }
        stall += out.stallMs;
        growth += out.rssGrowthMb;
        served += out.served;
        refused += out.refused;
        lost += out.lost;
        ++runs;
    }
    if (runs > 0) {
        state.counters["stall_ms"] = stall / runs;
        state.counters["stall_frames"] = stall / runs / bench::kFrameMs;
        state.counters["floor_stall_ms"] = floorStall / runs;
        state.counters["ratio_to_floor"] = floorStall > 0 ? stall / floorStall : 0;
        state.counters["rss_growth_mb"] = growth / runs;
        state.counters["served"] = double(served) / runs;
        state.counters["refused"] = double(refused) / runs;
        state.counters["lost"] = double(lost) / runs;
    }
}
BENCHMARK(BM_TftpBurstOf1000Requests)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
