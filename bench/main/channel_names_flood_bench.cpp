// A flood at the channel-name listener: 4,000 datagrams of 64 KB of random bytes sent as fast
// as a loopback sender can, with a rename among every 500, at a listener over 64 channels,
// then renames after the flood until one is applied. The shared stall probe (a 1 ms timer on
// the window's thread) measures the window's event loop. Printed: the longest stall as a
// ratio to one frame (16.7 ms; goal at most 2 under faults), the same for the idle loop
// before the flood (the floor of this machine, same run), the datagrams sent, and whether a
// rename sent after the flood was applied (it must be: a flood never silences the listener).

#include "foundation/monitor/monitor_data_list.h"
#include "main/channels/channel_fixtures.h"
#include "main/names/channel_name_listener.h"
#include "stall_probe.h"

#include <benchmark/benchmark.h>

#include <QHostAddress>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <atomic>
#include <thread>

namespace {

using namespace vx;

constexpr int kDatagrams = 4000;
constexpr qsizetype kDatagramBytes = 65507;
constexpr int kRenameEvery = 500;
constexpr int kChannels = 64;

void BM_ChannelNamesFlood(benchmark::State& state) {
    for (auto _ : state) {
        ChannelList list;
        test::addEntry(list, {0, 0});
        for (int c = 1; c <= kChannels; ++c)
            test::addEntry(list, {c, 0, SignalType::DVI});
        int saves = 0;
        ChannelNameListener listener(list, [&] { ++saves; });
        QUdpSocket socket;
        if (!socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0)) {
            state.SkipWithError("no loopback port");
            break;
        }
        listener.attach(&socket);
        const quint16 port = socket.localPort();

        bench::StallProbe probe;
        probe.setPhase("idle");
        probe.start();
        bench::turnFor(500);
        const double idleMs = probe.stop();

        std::atomic<bool> sent{false};
        std::atomic<int> sentCount{0};
        probe.setPhase("flood");
        probe.start();
        std::thread sender([&] {
            QUdpSocket s;
            QRandomGenerator random(11);
            QByteArray junk(kDatagramBytes, '\0');
            for (int i = 0; i < kDatagrams; ++i) {
                QByteArray d;
                if (i % kRenameEvery == kRenameEvery - 1) {
                    d = QByteArray::number(1 + (i / kRenameEvery) % kChannels) + "=Flood " +
                        QByteArray::number(i);
                } else {
                    random.fillRange(reinterpret_cast<quint32*>(junk.data()), junk.size() / 4);
                    d = junk;
                }
                if (s.writeDatagram(d, QHostAddress::LocalHost, port) == d.size())
                    ++sentCount;
            }
            sent = true;
        });
        const bool floodSent = bench::turnUntil([&] { return sent.load(); }, 60000);
        sender.join();
        // After the flood: a rename, sent again until applied (bounded).
        probe.setPhase("after");
        QUdpSocket after;
        bool applied = false;
        for (int i = 0; i < 50 && !applied; ++i) {
            after.writeDatagram("1=After the flood", QHostAddress::LocalHost, port);
            applied = bench::turnUntil(
                [&] {
                    return list.findChannel(1, 0)->getDisplayName() ==
                           QStringLiteral("After the flood");
                },
                200);
        }
        const double stallMs = probe.stop();
        listener.flush();
        monitorDataList().clear();

        state.SetIterationTime(stallMs / 1000.0);
        state.counters["longest_stall_ms"] = stallMs;
        state.counters["stall_ratio_to_frame"] = stallMs / bench::kFrameMs;
        state.counters["idle_longest_gap_ms"] = idleMs;
        state.counters["idle_ratio_to_frame"] = idleMs / bench::kFrameMs;
        state.counters["ran_ms_in_stall"] = probe.longestUse().ranMs;
        state.counters["datagrams_sent"] = sentCount.load();
        state.counters["applied_after_flood"] = applied ? 1 : 0;
        state.counters["saves"] = saves;
        state.SetLabel(probe.where());
        if (!floodSent || !applied) {
            state.SkipWithError("the flood did not end, or a rename after it was not applied");
            break;
        }
    }
}

BENCHMARK(BM_ChannelNamesFlood)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
