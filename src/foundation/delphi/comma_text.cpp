/*
 * Splits and joins delimited text and edits lists of name=value lines. The two splitters differ in
 * whether an unquoted blank ends a field, and joinCommaText quotes each field holding a blank, so
 * its output suits both. The name functions all cut at the first equals sign, and reading or
 * setting a value by name goes through indexOfName.
 */
#include "foundation/delphi/comma_text.h"

namespace vx {
namespace {

// NUL is left out because it ends the text and must not be skipped as a blank.
bool isBlankOrControl(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= 0x20;
}

}  // namespace

// For example, a b,"c,d" gives three fields: a, then b, then c,d. Each pass reads one field, then
// skips blanks and at most one delimiter, so two delimiters in a row leave an empty field between
// them.
QStringList splitCommaText(QStringView text, QChar delimiter, QChar quote) {
    QStringList result;
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto atEnd = [&](qsizetype i) { return i >= n || text[i].unicode() == 0; };
    while (!atEnd(p) && isBlankOrControl(text[p]))
        ++p;
    while (!atEnd(p)) {
        QString field;
        if (text[p] == quote) {
            // Quoted field; a doubled quote stands for one quote; an unclosed quote runs to
            // the end of the text.
            ++p;
            while (!atEnd(p)) {
                if (text[p] == quote) {
                    // The bound is tested first, so a quote as the very last character counts as
                    // the closing one.
                    if (p + 1 < n && text[p + 1] == quote) {
                        field.append(quote);
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field.append(text[p]);
                ++p;
            }
        } else {
            const qsizetype start = p;
            // A quote inside an unquoted field is an ordinary character: a"b stays as it is.
            while (!atEnd(p) && text[p].unicode() > 0x20 && text[p] != delimiter)
                ++p;
            field = text.mid(start, p - start).toString();
        }
        result.append(field);
        while (!atEnd(p) && isBlankOrControl(text[p]))
            ++p;
        if (!atEnd(p) && text[p] == delimiter) {
            // The outer loop stops at the end of the text and would miss the empty field after a
            // last delimiter, so "a," gets its second field here.
            if (atEnd(p + 1)) {
                result.append(QString());
            }
            do {
                ++p;
            } while (!atEnd(p) && isBlankOrControl(text[p]));
        }
    }
    return result;
}

QStringList splitDelimitedText(QStringView text, QChar delimiter, QChar quote) {
    if (const qsizetype nul = text.indexOf(QChar(u'\0')); nul >= 0)
        text = text.left(nul);
    QStringList result;
    // Blank text gives an empty list; the loop below would return one empty field.
    if (text.trimmed().isEmpty())
        return result;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (true) {
        while (p < n && isBlankOrControl(text[p]))
            ++p;
        QString field;
        if (p < n && text[p] == quote) {
            for (++p; p < n; ++p) {
                if (text[p] == quote) {
                    if (p + 1 < n && text[p + 1] == quote) {
                        field.append(quote);
                        ++p;
                        continue;
                    }
                    ++p;
                    break;
                }
                field.append(text[p]);
            }
            while (p < n && text[p] != delimiter)
                ++p;
        } else {
            const qsizetype start = p;
            while (p < n && text[p] != delimiter)
                ++p;
            field = text.mid(start, p - start).trimmed().toString();
        }
        result.append(field);
        // The test comes after the append. With "a," the first pass stops at the delimiter, and
        // the second starts at the end and adds the empty field.
        if (p >= n)
            break;
        ++p;  // past the delimiter: a field follows, empty at the end of the text
    }
    return result;
}

QString quotedString(QStringView text, QChar quote) {
    QString out;
    out.reserve(text.size() + 2);
    out.append(quote);
    for (QChar c : text) {
        out.append(c);
        if (c == quote)
            out.append(quote);
    }
    out.append(quote);
    return out;
}

QString joinCommaText(const QStringList& fields, QChar delimiter, QChar quote) {
    // Unquoted, a single empty field would join to an empty string, the same as a list with no
    // fields.
    if (fields.size() == 1 && fields.first().isEmpty()) {
        return QString(quote) + quote;
    }
    QString out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString& f = fields[i];
        bool needsQuote = false;
        for (QChar c : f) {
            // An empty field among others stays unquoted: a, an empty field and b join to a,,b,
            // which splits back into three.
            if (c.unicode() <= 0x20 || c == quote || c == delimiter) {
                needsQuote = true;
                break;
            }
        }
        if (i > 0)
            out.append(delimiter);
        out.append(needsQuote ? quotedString(f, quote) : f);
    }
    return out;
}

// Only the first equals sign separates: a=b=c has the name a and the value b=c. A line without one
// has neither.
QString nameOf(QStringView line) {
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.left(eq).toString();
}

QString valueOf(QStringView line) {
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1).toString();
}

// Lines without an equals sign are passed over, even when the whole line equals the name.
qsizetype indexOfName(const QStringList& lines, QStringView name) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype eq = lines[i].indexOf(u'=');
        if (eq >= 0 && QStringView(lines[i]).left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// A missing name and an empty value both give an empty string; indexOfName tells them apart.
QString valueOfName(const QStringList& lines, QStringView name) {
    const qsizetype i = indexOfName(lines, name);
    return i < 0 ? QString() : valueOf(lines[i]);
}

// The name must not contain an equals sign: a line written for "a=b" would be found only under
// "a". A replaced line keeps its position but takes the spelling of name given here.
void setValueOfName(QStringList& lines, QStringView name, QStringView value) {
    const qsizetype i = indexOfName(lines, name);
    if (value.isEmpty()) {
        if (i >= 0)
            lines.removeAt(i);
        return;
    }
    const QString line = name.toString() + u'=' + value.toString();
    if (i >= 0) {
        lines[i] = line;
    } else {
        lines.append(line);
    }
}

}  // namespace vx
