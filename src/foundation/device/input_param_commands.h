#pragma once
// Adjustment parameters of the controller's inputs and monitor outputs. Each family reads
// into and writes from a list of values in the order its dialog keeps them; a write sends
// the address and then the values in the order the read fills them, so writing back what was
// read sends the controller what it reported. Writes are queued (2000 ms); reads are blocking
// and return the reply's field count, or -1 (values unchanged) when the reply is missing,
// refused or shorter than the family needs.

#include "foundation/delphi/rect.h"
#include "foundation/device/controller_frame.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <initializer_list>
#include <optional>

namespace vx {

class ControllerChannel;

using ParamValues = QList<int>;

// The video input's picture crop and its limits.
struct VideoCrop {
    // Horizontal start, horizontal length, vertical start, vertical length.
    std::array<int, 4> values{};
    // For each of the four: its lower limit and its upper bound (one past the largest).
    std::array<std::array<int, 2>, 4> limits{};
    bool present = false;
};

struct VideoParams {
    int brightness = 0;
    int contrast = 0;
    VideoCrop crop;
};

// Monitor output 4: video standard (0 NTSC, 1 PAL, else none), six values (brightness,
// contrast, left edge, sampling width, top edge, sampling height) and the lower and upper
// limits of the last four.
struct MonitorVideo3Params {
    int standard = -1;
    std::array<int, 6> values{};
    std::array<int, 8> limits{};
};

// An input's network background as the controller keeps it: on/off, the picture's rectangle
// (left, top, right, bottom) and eight bytes of picture settings.
struct NetBackgroundRecord {
    bool on = false;
    Rect rect;
    std::array<quint8, 8> bytes{};
};

class InputParamCommands {
public:
    explicit InputParamCommands(ControllerChannel& channel) : ch_(channel) {}

    // VGA input: contrast, brightness, frequency, phase, left, right, top, bottom edge.
    int writeVGAParams(int input, const ParamValues& values);
    int readVGAParams(int input, ParamValues& values);
    int resetVGAParams(int input, ParamValues& values);
    // VGA, second dialog: brightness, contrast, phase.
    int writeVGA2Params(int input, const ParamValues& values);
    int readRev1(int input, ParamValues& values);
    // VGA colour: the four bytes of the value, lowest first: input, red, green, blue.
    int writeVGAColor(quint32 value);
    int readVGAColor(int input, quint32& value);
    int writeVGA2Color(quint32 value);
    int readRev2(int input, quint32& value);
    int writeWrv3(int value);
    // VGA sampling, second dialog: ten values read, the first four written.
    int writeWrv4(int input, const ParamValues& values);
    int readRev4(int input, ParamValues& values);

    // Video input.
    int writeVideoParams(int input, int brightness, int contrast);
    // The field count of the brightness line; the crop comes from a second exchange.
    int readVideoParams(int input, VideoParams& params);
    int resetVideoParams(int input, VideoParams& params);
    // Item 6 horizontal start, 8 horizontal length, 10 vertical start, 12 vertical length.
    int writeVideoParams4(int input, int item, int value);

    // Monitor output: contrast, brightness, left edge, sampling width, top edge, sampling
    // height, four-split mode, motion compensation mode.
    int writeMonitorVideoParams(int addr1, int addr2, const ParamValues& values);
    int readMonitorVideoParams(int addr1, int addr2, ParamValues& values);
    int resetMonitorVideoParams(int addr1, int addr2, ParamValues& values);
    // Monitor output 2: contrast, brightness, left edge, sampling width, top edge, sampling
    // height, motion compensation mode.
    int writeMVideoParams(int addr1, int addr2, const ParamValues& values);
    int readMVideoParams(int addr1, int addr2, ParamValues& values);
    // Monitor output 3: left edge, sampling width, top edge, sampling height, motion
    // compensation mode, four-split mode.
    int writeMVideoParams6(int input, const ParamValues& values);
    int readMVideoParams6(int input, ParamValues& values);
    // Monitor output 4.
    int writeMonitorVideo3Params(int addr1, int addr2, const MonitorVideo3Params& params);
    int readMonitorVideo3Params(int addr1, int addr2, MonitorVideo3Params& params);
    int resetMonitorVideo3Params(int addr1, int addr2, MonitorVideo3Params& params);

    // VGA automatic adjustment.
    int writeVGAAuto(int input, bool on, bool force);
    int readVGAAuto(int input, bool& on);
    bool hasVGAAuto();

    // Input region: on/off, rectangle, eight byte values.
    int writeHrgs(int input, bool on, const Rect& rect, const std::array<quint8, 8>& bytes);
    int readHrgr(int input, bool& on, Rect& rect, std::array<quint8, 8>& bytes);

    // EDID data as hexadecimal text; text with other characters is refused (-1).
    int writeEDID(int input, const QString& hex);

private:
    using Fill = std::function<void(const ReplyFields& fields)>;
    // A keyword read: the fields of the reply go to `fill` when there are at least
    // `minFields`; then, when asked, one more line is read and dropped.
    int keywordRead(const std::optional<QByteArray>& frame, QByteArrayView keyword, int timeoutMs,
                    int minFields, const Fill& fill, bool dropLine = false);
    // A line read: one line (2000 ms; "Err" fails), its fields to `fill` when there are at
    // least `minFields`, then `dropLines` more lines read and dropped.
    int lineRead(const std::optional<QByteArray>& frame, int minFields, const Fill& fill,
                 int dropLines = 1);
    int writeValues(QStringView word, std::initializer_list<int> head, const ParamValues& values,
                    int count);

    ControllerChannel& ch_;
};

}  // namespace vx
