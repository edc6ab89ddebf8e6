#pragma once
// What a start tells of its data root before the main window exists. A start from the menu
// has no terminal and one from a terminal may show no box in time, so each text goes first to
// standard error and then into a box, through the prompt interface. The texts are built into
// the program in Chinese and English and follow the start-up language (the operator's last
// choice, else the system's language) until the data root's languages are read.

#include "foundation/lang/text_table.h"

#include <QString>
#include <span>

namespace vx {

// A start that cannot use its data root (its first-start folder cannot be made, the data root
// is in use or cannot be locked): the reason in an error box; the exit code, 1.
int refuseStart(const QString& reason);

// A data root on a read-only mount: the start goes on after a warning box that nothing of
// this run can be saved.
void warnReadOnlyDataRoot(const QString& root);

// What to do about a data folder `folder` that is not there or holds no edition, for the
// console whose program lies in `programFolder`: the command that prepares a data folder
// there when the program that does it is beside the console (a build folder, or the installed
// tools package), else, for an installed console, that it makes its own data folder when
// started without one named, else that scripts/run.sh prepares one and starts the console.
QString dataRootNextStepText(const QString& folder, const QString& programFolder);
// `problem`, then the next step on a line of its own.
QString withDataRootNextStep(const QString& problem, const QString& folder,
                             const QString& programFolder);

// A language file of the data root that is not taken (damaged or cut): which one, and that
// another language's texts are shown.
QString languageFileRefusedText(const QString& file);

std::span<const TranslatedText> startNoticeTexts();

}  // namespace vx
