#pragma once
// TDateTime (days since 1899-12-30, local time, fraction = time of day) and the date format
// strings as stored files hold them.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace vx {

using DelphiDateTime = double;

DelphiDateTime toDelphiDateTime(const QDateTime& local);
DelphiDateTime toDelphiDate(const QDate& date);
DelphiDateTime toDelphiTime(const QTime& time);  // fraction of a day
// An invalid QDateTime gives 0 (the base date at midnight).
QDateTime fromDelphiDateTime(DelphiDateTime value);
QTime delphiTimeOf(DelphiDateTime value);
QDate delphiDateOf(DelphiDateTime value);

// Delphi's DayOfWeek: 1 = Sunday .. 7 = Saturday.
int delphiDayOfWeek(const QDate& date);

// FormatDateTime with the format letters older consoles use: y yy yyyy, m mm mmm mmmm (minutes when
// following an hour), d dd ddd dddd, h hh, n nn, s ss, z zzz, am/pm, ampm, "/" and ":"
// separators (the Chinese defaults "/" and ":"), quoted literals. Month and day names are English
// short and long names.
QString formatDelphiDateTime(const QString& format, const QDateTime& value);

}  // namespace vx
