#pragma once
// The wall's output timing and screen combination on the controller, the irregular (LED)
// combination with its screens, the screen settings and the number of layers per output.

#include "foundation/settings/resolution.h"

#include <QList>
#include <QStringList>
#include <array>
#include <optional>

namespace vx {

class ControllerChannel;

// The combination of a wall: its output timing (with the screen edges) and screen counts.
struct Combination {
    Resulation timing;
    int scrLine = 2;
    int scrColumn = 2;
    int scrSubLine = 2;
    int scrSubColumn = 2;
    int mode = 0;
};

// The irregular combination: timing and three values (rows and columns of logical
// sub-screens, and a value of the combination dialog).
struct YxCombination {
    Resulation timing;
    int v1 = 0;
    int v2 = 0;
    int v3 = 0;
};

// One LED screen of an LED wall.
struct LedScreenValues {
    int number = 0;
    int width = 0;
    int height = 0;
    int ownerValue1 = 0;
    int ownerValue2 = 0;
    int x = 0;
    int y = 0;
};

// One LED screen line as readYxScreens gives it ("RYX2,wall,number,width,height,owner 1,
// owner 2,x,y", fields counted from 0): nothing for a line of 8 fields or fewer, or with a
// number beyond any wall (a negative size, a coordinate past 2^20). A field that is no
// number reads as 0.
std::optional<LedScreenValues> ledScreenFromLine(const QString& line);

class WallLayoutCommands {
public:
    static constexpr int kMaxLines = 1024;

    explicit WallLayoutCommands(ControllerChannel& channel) : ch_(channel) {}

    // Queued "<scn2,...>"; -1 when the refresh rate text is no number (after "RB" is taken
    // off).
    int writeCombination(int group, const Combination& combination);
    // The field count less one; -1 on failure. The sub-screen counts and the mode are read
    // only from a reply of at least 19 fields.
    int readCombination(int group, Combination& combination);
    // Queued "<scn1,...>" with one triple per entry; -1 for an empty list.
    int writeScreenSettings(const QList<std::array<quint8, 3>>& triples);

    int writeYxCombination(int wall, const YxCombination& combination);
    // One queued frame per LED screen; -1 for none, else the result of the last.
    int writeYxScreens(int wall, const QList<LedScreenValues>& screens);
    int readYxCombination(int wall, YxCombination& combination);
    // 1 when the controller answers the irregular combination read, else 0.
    int hasYxCombination(int wall);
    // 0 with the screen lines and the closing line; -2 refused; -1 no closing line.
    int readYxScreens(int wall, QStringList& lines);

    int writeLayerMode(int layers, int wall);
    // The layer count the controller reports, -1 on any failure.
    int readLayerMode(int wall);

private:
    ControllerChannel& ch_;
};

// The refresh rate of a timing as the controller takes it: the VSYNC text without "RB".
std::optional<int> vsyncNumber(const QString& vsync);

}  // namespace vx
