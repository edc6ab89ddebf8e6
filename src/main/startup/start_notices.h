#pragma once
// What a start tells of its data root before the main window exists. A start from the menu
// has no terminal and one from a terminal may show no box in time, so each text goes both to
// standard error and into a box, through the prompt interface.

#include <QString>

namespace vx {

// A start that cannot use its data root (its first-start folder cannot be made, the data root
// is in use or cannot be locked): the reason in an error box; the exit code, 1.
int refuseStart(const QString& reason);

// A data root on a read-only mount: the start goes on after a warning box that nothing of
// this run can be saved.
void warnReadOnlyDataRoot(const QString& root);

}  // namespace vx
