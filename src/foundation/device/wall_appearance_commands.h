#pragma once
// The wall's appearance on the controller: background colour, rotation, output map, output
// adjustment values and test patterns.

#include "foundation/delphi/color.h"

#include <QList>

namespace vx {

class ControllerChannel;

// The output map: at most 1024 values.
struct OutputMap {
    static constexpr int kMaxValues = 1024;
    QList<qint32> values;
};

class WallAppearanceCommands {
public:
    explicit WallAppearanceCommands(ControllerChannel& channel) : ch_(channel) {}

    // "<SCOR,range,r,g,b>" (system colours resolved first); queued.
    int writeBackgroundColor(int range, TColor color);
    // Fills color from a reply of exactly five fields; returns the field count, -2 for a
    // bare "ERR"/"OK", -1 without reply.
    int readBackgroundColor(int range, TColor& color);
    int writeRotation(int value);
    // 0 with the value after "rrot," (kept when it is no number); -2 "ERR"/"OK"; -1 otherwise.
    int readRotation(int& value);
    int writeOutputMap(const OutputMap& map);
    // The map is cleared first; returns the field count, -2 "ERR"/"OK", -1 without reply.
    int readOutputMap(OutputMap& map);
    bool hasOutputMap();
    // Output adjustment values of one output; a, b, c are 0 before the exchange. -2 when the
    // values say the output has none; values above 100 read as 0.
    int readRotc(int output, int& a, int& b, int& c);
    bool hasRotc();
    int testColor(int group, int v1, int v2, int v3);
    int testGrid(int group, int v1, int v2);
    int testMode(int group, int mode);

private:
    ControllerChannel& ch_;
};

}  // namespace vx
