#pragma once
// Helpers the fuzz targets share: the parts of an input that stands for several files or
// messages, a clock that moves only when told, and the application of targets that make
// widgets.

#include "foundation/device/monotonic_clock.h"

#include <QApplication>
#include <QByteArray>
#include <QByteArrayList>

namespace vx::fuzz {

// The text between lines "--8<--" ("\n--8<--\n"): always `count` parts (missing ones empty,
// the last one holds the rest).
inline QByteArrayList splitParts(const QByteArray& input, int count) {
    static constexpr char kCut[] = "\n--8<--\n";
    static constexpr qsizetype kCutSize = sizeof(kCut) - 1;
    QByteArrayList parts;
    qsizetype from = 0;
    while (parts.size() + 1 < count) {
        const qsizetype at = input.indexOf(kCut, from);
        if (at < 0)
            break;
        parts << input.mid(from, at - from);
        from = at + kCutSize;
    }
    parts << input.mid(from);
    while (parts.size() < count)
        parts << QByteArray();
    return parts;
}

// The input's lines as a line protocol delivers them: cut at "\n", each at most `maxLength`
// bytes (the rest of a longer line is dropped), trailing "\r" removed, at most `maxLines`.
template <typename OnLine>
void forEachLine(const QByteArray& input, qsizetype maxLength, int maxLines, OnLine onLine) {
    qsizetype from = 0;
    for (int n = 0; n < maxLines && from < input.size(); ++n) {
        qsizetype eol = input.indexOf('\n', from);
        if (eol < 0)
            eol = input.size();
        QByteArray line = input.mid(from, qMin<qsizetype>(eol - from, maxLength));
        from = eol + 1;
        while (line.endsWith('\r'))
            line.chop(1);
        onLine(std::move(line));
    }
}

class StepClock final : public MonotonicClock {
public:
    qint64 nowMs() const override { return now_; }
    void advance(qint64 ms) { now_ += ms; }

private:
    qint64 now_ = 1'000'000;
};

// A widget application on the offscreen platform, for the whole run (from
// LLVMFuzzerInitialize).
inline void startWidgetApplication(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
}

}  // namespace vx::fuzz
