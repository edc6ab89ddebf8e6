// Settings files of a large site: 100,000 sections (every hundredth with 40 keys, the rest
// with 5), GBK bytes as stored on disk. One iteration reads the bytes, looks up every key of
// every section and writes the file back to bytes. "floor_ratio" compares that with the
// least any reader must do with the same bytes, measured in the same run: decoding them from
// GBK and splitting the text into lines.

#include "foundation/ini/ini_file.h"
#include "foundation/text/gbk_codec.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>

namespace {

using namespace vx;
using Clock = std::chrono::steady_clock;

constexpr int kSections = 100000;

QByteArray makeFile() {
    QString text;
    for (int s = 0; s < kSections; ++s) {
        text += QStringLiteral("[InputSrc\\%1\\%2]\r\n").arg(s / 64).arg(s % 64);
        text += QStringLiteral(
                    "Name=通道%1\r\nType=%2\r\nRect=0,0,1920,1080\r\nActive=1\r\n"
                    "Group=拼接墙\r\n")
                    .arg(s)
                    .arg(s % 7);
        if (s % 100 == 0) {
            for (int k = 0; k < 35; ++k)
                text += QStringLiteral("Extra%1=%2\r\n").arg(k).arg(s + k);
        }
        text += QStringLiteral("\r\n");
    }
    return gbk::encode(text);
}

const QByteArray& fileBytes() {
    static const QByteArray bytes = makeFile();
    return bytes;
}

// The floor: decode and split into line strings.
qsizetype decodeAndSplit(const QByteArray& bytes) {
    const QString text = gbk::decode(bytes);
    QStringList lines;
    const QStringView view(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i < view.size(); ++i) {
        const QChar c = view[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(view.mid(start, i - start).toString());
        if (c == u'\r' && i + 1 < view.size() && view[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < view.size())
        lines.append(view.mid(start).toString());
    return lines.size();
}

qsizetype readLookUpWrite(const QByteArray& bytes) {
    IniFile ini;
    ini.setBytes(bytes);
    qsizetype found = 0;
    for (const QString& section : ini.sections()) {
        for (const QString& key : ini.keys(section))
            found += ini.readString(section, key).size();
    }
    const QByteArray out = ini.bytes();
    return found + out.size();
}

double secondsOf(auto&& fn) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(fn());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_IniReadLookUpWrite(benchmark::State& state) {
    const QByteArray& bytes = fileBytes();
    if (readLookUpWrite(bytes) == 0) {
        state.SkipWithError("nothing read");
        return;
    }
    // The floor is the best of a few runs, so that a single slow run does not flatter the
    // ratio.
    double floor = 1e9;
    for (int i = 0; i < 3; ++i)
        floor = std::min(floor, secondsOf([&] { return decodeAndSplit(bytes); }));
    const auto start = Clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(readLookUpWrite(bytes));
    const double each = std::chrono::duration<double>(Clock::now() - start).count() /
                        std::max<double>(1.0, state.iterations());
    state.counters["floor_ms"] = floor * 1000;
    state.counters["floor_ratio"] = each / floor;
    state.counters["sections"] = kSections;
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_IniReadLookUpWrite)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
