/*
 * Builds one CSV line without a line end, quoting fields only where needed: the fields a,b and c"d
 * and e become "a,b","c""d",e.
 */
#include "foundation/text/csv_line.h"

namespace vx {

QString csvLine(const QStringList& fields, CsvBlanks blanks) {
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields) {
        const bool quote = f.contains(u',') || f.contains(u'"') || f.contains(u'\r') ||
                           f.contains(u'\n') || (blanks == CsvBlanks::Quoted && f.contains(u' '));
        if (quote)
            out << u'"' + QString(f).replace(QLatin1String("\""), QLatin1String("\"\"")) + u'"';
        else
            out << f;
    }
    return out.join(u',');
}

}  // namespace vx
