/*
 * Converts between Qt dates or times and a double that counts days, and prints a date with letter
 * patterns. Both directions share the base date and the milliseconds per day: toDelphiDateTime
 * joins the results of toDelphiDate and toDelphiTime, and fromDelphiDateTime splits the number
 * again with delphiDateOf and delphiTimeOf. formatDelphiDateTime works on the QDateTime directly
 * and scans the pattern from left to right, remembering whether an hour was the last field
 * printed, because that decides what a following "m" means.
 */
#include "foundation/delphi/date_time.h"

#include <cmath>

namespace vx {
namespace {

const QDate kBaseDate(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

// Fills with zeros on the left but does not cut: 7 at width 2 gives "07", and a number longer than
// the width keeps all its digits.
QString pad(int v, int width) {
    return QString::number(v).rightJustified(width, u'0');
}

}  // namespace

// Whole days from the base date, negative before it: 1900-01-01 gives 2.
DelphiDateTime toDelphiDate(const QDate& date) {
    return date.isValid() ? static_cast<double>(kBaseDate.daysTo(date)) : 0.0;
}

// 06:00 is 21600000 ms, which gives 0.25. The result stays below 1, so adding it to a day count
// cannot change the day.
DelphiDateTime toDelphiTime(const QTime& time) {
    return time.isValid() ? time.msecsSinceStartOfDay() / kMsPerDay : 0.0;
}

DelphiDateTime toDelphiDateTime(const QDateTime& local) {
    if (!local.isValid())
        return 0.0;
    // Convert before splitting: near midnight the local date can differ from the date in the
    // value's own time zone.
    const QDateTime l = local.toLocalTime();
    const double days = toDelphiDate(l.date());
    const double frac = toDelphiTime(l.time());
    // Before the base date the time still counts forward: -1.25 is 1899-12-29 06:00.
    return days >= 0 ? days + frac : days - frac;
}

QDate delphiDateOf(DelphiDateTime value) {
    if (!std::isfinite(value))
        return {};
    // Truncation, not floor, matches the way negative values are built: -1.25 must give day -1
    // (1899-12-29), while floor would give -2.
    return kBaseDate.addDays(static_cast<qint64>(std::trunc(value)));
}

QTime delphiTimeOf(DelphiDateTime value) {
    if (!std::isfinite(value))
        return {};
    // The sign belongs to the day part only, so -1.25 leaves 0.25, which is 06:00.
    double frac = std::fabs(value - std::trunc(value));
    // Most times have no exact binary fraction; rounding keeps them from coming back one
    // millisecond short.
    qint64 ms = static_cast<qint64>(std::llround(frac * kMsPerDay));
    // A fraction just below 1 can round up to a full day, which QTime does not accept. It is held
    // at 23:59:59.999, because delphiDateOf truncates on its own and would not move to the next
    // day.
    if (ms >= 86400000)
        ms = 86399999;
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

// NaN or an infinity gives an invalid date and time, and so an invalid QDateTime.
QDateTime fromDelphiDateTime(DelphiDateTime value) {
    return QDateTime(delphiDateOf(value), delphiTimeOf(value));
}

// Qt counts Monday as 1 to Sunday as 7. The remainder turns Sunday into 0, so Sunday gives 1 and
// Saturday 6 + 1 = 7.
int delphiDayOfWeek(const QDate& date) {
    return date.dayOfWeek() % 7 + 1;
}

QString formatDelphiDateTime(const QString& format, const QDateTime& value) {
    static const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const kLongMonths[] = {"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};
    // Both day tables start with Sunday because they are indexed by dayOfWeek() % 7.
    static const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kLongDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    const qsizetype n = format.size();
    bool lastWasHour = false;
    bool ampm = false;
    {
        // The marker usually stands after the hour, as in "h:nn am/pm", so it must be known before
        // the scan prints the hour.
        const QString lower = format.toLower();
        ampm = lower.contains(QStringLiteral("am/pm")) || lower.contains(QStringLiteral("ampm"));
    }
    // Counts how often a letter repeats from i on, in either case. `c` must be lower case already;
    // the caller passes the lowered character at i, so the length is at least 1 and the main loop
    // moves on.
    auto run = [&](qsizetype i, QChar c) {
        qsizetype j = i;
        while (j < n && format[j].toLower() == c)
            ++j;
        return j - i;
    };
    for (qsizetype i = 0; i < n;) {
        const QChar ch = format[i];
        const QChar lc = ch.toLower();
        if (ch == u'"' || ch == u'\'') {
            const qsizetype end = format.indexOf(ch, i + 1);
            // Without a closing quote the rest of the format is literal text, and i then passes n
            // and ends the loop.
            const qsizetype stop = end < 0 ? n : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // Both markers are tested before the letter runs, otherwise their "m" would print as a
        // month or as minutes.
        if (format.mid(i, 5).compare(QStringLiteral("am/pm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            // The case of the first letter decides: "AM/PM" prints "PM" where "am/pm" prints "pm".
            if (format[i].isUpper())
                out = out.left(out.size() - 2) + out.right(2).toUpper();
            i += 5;
            continue;
        }
        if (format.mid(i, 4).compare(QStringLiteral("ampm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 4;
            continue;
        }
        const qsizetype len = run(i, lc);
        switch (lc.unicode()) {
            case 'y':
                // 2005 prints as "05" for "y" or "yy", and as "2005" for three letters or more.
                out += len <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
                lastWasHour = false;
                break;
            case 'm':
                // Separators and quoted text leave lastWasHour set, so "hh:mm" at 09:05 gives
                // "09:05". Three or more letters are a month name even after an hour.
                if (lastWasHour && len <= 2) {
                    out += len == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
                } else if (len == 1) {
                    out += QString::number(d.month());
                } else if (len == 2) {
                    out += pad(d.month(), 2);
                } else if (len == 3) {
                    out += QLatin1String(kShortMonths[d.month() - 1]);
                } else {
                    out += QLatin1String(kLongMonths[d.month() - 1]);
                }
                lastWasHour = false;
                break;
            case 'd':
                if (len == 1) {
                    out += QString::number(d.day());
                } else if (len == 2) {
                    out += pad(d.day(), 2);
                } else if (len == 3) {
                    out += QLatin1String(kShortDays[d.dayOfWeek() % 7]);
                } else {
                    out += QLatin1String(kLongDays[d.dayOfWeek() % 7]);
                }
                lastWasHour = false;
                break;
            case 'h': {
                int h = t.hour();
                if (ampm) {
                    // On the 12-hour clock 13 becomes 1, while 0 and 12 both print as 12.
                    h %= 12;
                    if (h == 0)
                        h = 12;
                }
                out += len == 1 ? QString::number(h) : pad(h, 2);
                lastWasHour = true;
                break;
            }
            case 'n':
                out += len == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
                lastWasHour = false;
                break;
            case 's':
                out += len == 1 ? QString::number(t.second()) : pad(t.second(), 2);
                lastWasHour = false;
                break;
            case 'z':
                // 7 ms prints as "007" for "zzz" but as "7" for a shorter run.
                out += len >= 3 ? pad(t.msec(), 3) : QString::number(t.msec());
                lastWasHour = false;
                break;
            case '/':
                out += QStringLiteral("/");
                break;
            // Anything else, ":" included, is copied as written and does not clear lastWasHour.
            default:
                out += format.mid(i, len);
                break;
        }
        i += len;
    }
    return out;
}

}  // namespace vx
