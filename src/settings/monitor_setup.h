#pragma once
// The monitors beside the wall without widgets: the six small-screen groups of a wall canvas
// as the monitor dialogs edit them (left, right, top, bottom, custom and splicing output),
// and the layout steps of the custom monitor editor (placing, aligning, sizing and spacing
// the freely placed monitors).

#include "foundation/delphi/rect.h"

#include <QList>
#include <array>
#include <vector>

namespace vx {

class IniFile;
class SmallScr;
class WallModel;

namespace monitors {

// The groups: 0 left, 1 right, 2 top, 3 bottom, 4 custom, 5 splicing output.
inline constexpr int kSideGroups = 4;
inline constexpr int kCustomGroup = 4;
inline constexpr int kOutputGroup = 5;

// What the first dialog sets per group.
struct GroupChoice {
    bool active = false;
    int rows = 0;     // 1 for groups 4 and 5 (unless kept as they were stored)
    int columns = 0;  // the count for groups 4 and 5
    bool useConn = false;
};

std::array<GroupChoice, 6> choicesOf(const WallModel& model);
// Applies the choices: each group is switched and resized (its monitors read again from
// `ini`, so that kept positions keep their values), then the model is saved into `ini`.
void apply(WallModel& model, const std::array<GroupChoice, 6>& choices, IniFile& ini);

// The numbered (freely placed) monitors of active groups 4 and 5 that are not placed yet.
std::vector<SmallScr*> unplaced(const WallModel& model);
// The numbered monitors among a selection.
std::vector<SmallScr*> numbered(const std::vector<SmallScr*>& selection);

// Places monitors at wall positions: the first at `wall[0]`, each following at its own
// point; sizes are the group's cell size times its display rate, rounded.
void place(const WallModel& model, const std::vector<SmallScr*>& screens,
           const std::vector<QPoint>& wall);
// Their free rectangles become null: they go back to the list.
void unplace(const std::vector<SmallScr*>& screens);

// Centres on one line: sorted by left (horizontal) or top, the target is the middle of the
// first's start and the last's end (truncating); each keeps its size.
void alignCentres(std::vector<SmallScr*> screens, bool horizontal);
// Every monitor after the first takes the first's width and height (left and top stay).
void sameSize(const std::vector<SmallScr*>& screens);
// Equal gaps between the first and the last (sorted by left or top), which stay.
void spaceEvenly(std::vector<SmallScr*> screens, bool horizontal);
// Scales numbered monitors from their left and top (halves to even); for monitors of the
// side groups the group's display rate is scaled instead, once per group.
void scale(WallModel& model, const std::vector<SmallScr*>& screens, double factor);

}  // namespace monitors
}  // namespace vx
