#pragma once
// The sample plans of a rehearsal: a plan file in the controller's device folder, written
// through the plan library when the folder has none.

#include <QString>

namespace vx::run {

// Writes VXProject.dat for the controller `deviceId` unless it has one: a group "演练" with
// the plan "演练预案" (quick button and Ctrl+F9, cycled: controller scene 9, a window opened
// by a command line, VGA matrix routes 3=1 and 5=2, decoder source 2 on input 9 and an
// automatic adjustment sent to the display wall) and the plan "矩阵复位" (cycled: VGA matrix
// routes 1=1 and 2=2), cycling 20 seconds on each plan. Inside a group the plans survive a
// scene-list read of a controller that has no scene 9 yet.
bool writeSamplePlans(const QString& deviceId);

// Writes VXMaps.dat for the controller `deviceId` unless it has one: a drawn floor plan with
// a button for each plan of the sample plan file ("演练预案" on the hall, "矩阵复位" on the
// control room).
bool writeSampleMap(const QString& deviceId);

}  // namespace vx::run
