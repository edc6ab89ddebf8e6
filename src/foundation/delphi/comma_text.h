#pragma once
// Comma text and name=value lists as stored files and older consoles' string lists read and write them.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace vx {

// Splits like TStrings.CommaText / DelimitedText (non-strict): fields end at the delimiter
// and at any unquoted character at or below the blank; double quotes group and a doubled
// quote inside them stands for one; a trailing delimiter gives one empty field; a NUL ends
// the text.
QStringList splitCommaText(QStringView text, QChar delimiter = u',', QChar quote = u'"');

// Splits like DelimitedText with StrictDelimiter: fields end at the delimiter only, so a field
// may hold blanks ("One year,Half a year" is two fields); blanks at either end of a field
// are dropped; a field that starts with the quote is read as splitCommaText reads it, and
// what follows its closing quote up to the delimiter is dropped. Reads what joinCommaText
// writes as well as unquoted lists of phrases.
QStringList splitDelimitedText(QStringView text, QChar delimiter = u',', QChar quote = u'"');

// Joins like TStrings.CommaText: a field holding a blank, a control character, the quote or
// the delimiter is quoted; a list of one empty field gives "".
QString joinCommaText(const QStringList& fields, QChar delimiter = u',', QChar quote = u'"');

// Quoted like AnsiQuotedStr: quote + text with doubled quotes + quote.
QString quotedString(QStringView text, QChar quote = u'"');

// name=value lines (TStrings.Names / Values). Names compare without regard to case; the
// first matching line counts.
qsizetype indexOfName(const QStringList& lines, QStringView name);
QString nameOf(QStringView line);
QString valueOf(QStringView line);
QString valueOfName(const QStringList& lines, QStringView name);
// Values[name] := value: replaces the first matching line, appends when there is none, and
// deletes the line when value is empty.
void setValueOfName(QStringList& lines, QStringView name, QStringView value);

}  // namespace vx
