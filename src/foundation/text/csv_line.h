#pragma once
// One line of a CSV file as spreadsheets read it.

#include <QString>
#include <QStringList>

namespace vx {

// Whether a field holding a blank is quoted too (a spreadsheet reads it alike either way).
enum class CsvBlanks { Quoted, Bare };

// The fields joined by commas; a field holding a comma, a quote or a line end (and, with
// CsvBlanks::Quoted, a blank) is quoted, its quotes doubled.
QString csvLine(const QStringList& fields, CsvBlanks blanks = CsvBlanks::Quoted);

}  // namespace vx
