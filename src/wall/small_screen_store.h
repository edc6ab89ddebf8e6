#pragma once
// The small-screen groups in an INI file: one section per group ("SmallScr.L." ..
// "SmallScr.C.") with the group's keys and one comma-text value of 13 fields per screen,
// under the screen's name.

#include "wall/wall_model.h"

#include <QString>

namespace vx {

class IniFile;

// Rows and columns of a monitor group are kept within 0..kMaxSmallScrLines, so a damaged
// file cannot make the canvas allocate millions of screens.
inline constexpr int kMaxSmallScrLines = 64;

// "SmallScr." followed by the group's prefix; empty for an invalid group.
QString smallScrSection(int group);

// Replaces all six groups by those of the file (absent keys give the defaults).
void loadSmallScrs(WallModel& model, const IniFile& ini);
// Writes the group keys and every screen; keys of screens that no longer exist stay.
void saveSmallScrs(const WallModel& model, IniFile& ini);
// New row and column counts for one group; its screens are read again from the file, so that
// saved screens keep their values and new positions get defaults.
void resizeSmallScrGroup(WallModel& model, int group, int rowCount, int colCount,
                         const IniFile& ini);

// The 13 fields of a screen, and a screen's fields taken from them (fewer than 13: unchanged).
QString smallScrValue(const SmallScr& screen);
void applySmallScrValue(SmallScr& screen, const QString& value);

}  // namespace vx
