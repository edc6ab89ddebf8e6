#pragma once
// The rules of the display-wall settings dialogs, apart from their widgets: which protocols
// the settings dialog offers, how the serial ports and the lamp interval are stored, how the
// dialog numbers the panels for its small editors, and the checks of those editors.

#include "foundation/settings/large_config.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vx::wallcfg {

// The protocol filter of the advanced button: a word, "=", and the protocol ids offered.
QString defaultLargeScrFilter();
// A protocol passes when its id occurs anywhere in the filter (letter case counts); an
// empty filter passes every protocol.
bool passesFilter(const QString& id, const QString& filter);
// Columns of the protocol list for a number of items (the "none" item counted).
int protocolListColumns(int items);

// The stored port list: the main port (trimmed) when given, then every further non-empty
// port not listed yet, then sorted without regard to case.
QStringList mergeComPorts(const QString& mainPort, const QStringList& extraPorts);
// Minutes between automatic lamp changes: at least 10.
int lampMinutes(int hours, int minutes);

// The panel number the settings dialog shows for a cell, by the numbering chosen in it and
// its own copy of the custom numbers ("row.col=number" lines).
int cellIdOfDialog(LargeScreenIdMode mode, const QStringList& idCustom, int row, int col, int rows,
                   int cols);
// The pattern shown beside the numbering choice; empty for the custom numbering.
QString idPatternText(LargeScreenIdMode mode);

// The panel-number grid of the custom numbering: the value of every cell ("row.col"), or
// col + (row - 1) * cols when missing or not a number.
std::vector<std::vector<QString>> idCustomGrid(const QStringList& idCustom, int rows, int cols);
// The lines "row.col=number" of a grid, or nothing when a cell is not an integer of 0 or
// more or two cells share a number.
std::optional<QStringList> idCustomLines(const std::vector<std::vector<QString>>& grid);

// The "number=value" lines of the small editors, one per panel number, values taken from
// the given lines.
QStringList valueLines(const QStringList& ids, const QStringList& values);
// The lines as stored after OK: every value trimmed, and cleared when it is not a dotted
// IPv4 address (addresses) or not an integer (matrix ports).
QStringList cleanedValueLines(const QStringList& lines, bool addresses);
// The link editor's automatic numbering: typing an integer v into row r (different from
// its stored value) gives the rows below v + 1, v + 2 ...
void autoNumberBelow(QStringList& lines, int row, const QString& typed, const QString& stored);

}  // namespace vx::wallcfg
