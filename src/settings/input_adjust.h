#pragma once
// The picture settings of the controller's analogue inputs, edited live: video inputs (four
// card kinds) and VGA inputs (two board generations). Every change reaches the controller
// (at once on release, or after the 100 ms pause of LiveAdjust), OK keeps the result and
// Cancel sends the values the dialog was opened with. This header holds the rules without
// widgets; input_adjust_forms.h the dialogs.

#include "foundation/device/input_param_commands.h"

#include <QList>
#include <utility>

namespace vx::input_adjust {

// Brightness and contrast that the card keeps inverted (255 - shown).
inline int inverted(int value) {
    return 255 - value;
}

// The range a VGA track bar spans around its value: `spread` each way, not below 0 when
// `floorAtZero`.
std::pair<int, int> rangeAround(int value, int spread, bool floorAtZero);

// The values sent when the video input's vertical height moves from `from` to `to`: steps of
// at most 2, the last one `to`.
QList<int> heightSteps(int from, int to);

// The range of an edge or width of the fourth monitor card: its limits when either is above 0,
// else 50 each way (not below 0); and the tick spacing.
struct SliderRange {
    int min = 0;
    int max = 0;
    int tick = 1;
};
SliderRange monitor3Range(int value, int min, int max);

// Colour value: input (low byte), red, green, blue (high byte).
inline int colorPart(quint32 value, int index) {
    return int((value >> (8 * index)) & 0xFF);
}
quint32 packColor(int input, int red, int green, int blue);

// The window record of the second VGA board was read: a record never read is all zero and
// must not be written back (it would put the card's sampling window at zero).
bool windowRecordRead(const ParamValues& window);

}  // namespace vx::input_adjust
