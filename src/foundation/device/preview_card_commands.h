#pragma once
// Preview encoder cards (their address settings) and the encoder inputs of a decoder
// output.

#include <QList>
#include <array>
#include <set>

namespace vx {

class ControllerChannel;

// A preview card's configuration: byte 0 the slot, bytes 1..12 its address settings.
using PreviewRecord = std::array<quint8, 20>;

class PreviewCardCommands {
public:
    explicit PreviewCardCommands(ControllerChannel& channel) : ch_(channel) {}

    // 0 on "WPR1,OK", -1 on "ERR", a busy link or the 10 s idle limit.
    int writePreviewConfig(const PreviewRecord& record, int extra);
    // The reply's field count; bytes 1..12 and extra (8 when the reply has no 14th field)
    // filled when the reply has more than 12 fields.
    int readPreviewConfig(PreviewRecord& record, int& extra);
    // One read per slot in slot order; each answered slot adds a record. 1 when any was
    // added, else -1.
    int readPreviewConfigs(const std::set<int>& cardSlots, QList<PreviewRecord>& list, int& extra);

    // 0 when a reply other than "ERR" came, -2 for "ERR", -1 otherwise.
    int writeEncoderInput(int output, const std::array<int, 5>& values, bool quad);
    // 0 with the five values of the one data line, -1 otherwise.
    int readEncoderInput(int output, std::array<int, 5>& values);

private:
    ControllerChannel& ch_;
};

}  // namespace vx
