/*
 * Builds a text from a format and a list of arguments. delphiFormat copies plain text and parses
 * each directive in turn: index, alignment, width, precision, type. If the argument suits the
 * type, convert turns it into text, which is then padded to the width; otherwise the directive is
 * copied as it stands.
 */
#include "foundation/delphi/format_text.h"

#include <algorithm>
#include <vector>

namespace vx {

namespace {

// Reads a run of decimal digits at `pos`; -1 when there is none.
int readNumber(const QString& text, qsizetype& pos) {
    int value = -1;
    while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) {
        value = (value < 0 ? 0 : value) * 10 + (text[pos].unicode() - '0');
        // The cap keeps the next multiplication within int and limits how much padding a format
        // can ask for. The remaining digits are still consumed.
        if (value > 100000)
            value = 100000;
        ++pos;
    }
    return value;
}

QString convert(const QVariant& arg, QChar type, int precision) {
    switch (type.toLower().unicode()) {
        case 'd': {
            const qint64 v = arg.toLongLong();
            // Negating in unsigned arithmetic also works for the smallest qint64, whose magnitude
            // has no signed form.
            const quint64 magnitude = v < 0 ? 0 - static_cast<quint64>(v) : static_cast<quint64>(v);
            QString digits = QString::number(magnitude);
            if (precision > digits.size())
                digits = QString(precision - digits.size(), u'0') + digits;
            // The sign goes outside the zeros: -42 with precision 5 gives "-00042".
            return v < 0 ? u'-' + digits : digits;
        }
        case 'u':
            // Keeps the low 32 bits, so -1 prints as 4294967295.
            return QString::number(static_cast<quint32>(arg.toLongLong()));
        case 'x': {
            // A negative number prints as its 64-bit pattern, so -1 gives sixteen "F".
            QString digits = QString::number(static_cast<quint64>(arg.toLongLong()), 16).toUpper();
            if (precision > digits.size())
                digits = QString(precision - digits.size(), u'0') + digits;
            return digits;
        }
        case 's': {
            const QString s = arg.toString();
            return precision >= 0 ? s.left(precision) : s;
        }
        default:
            return {};
    }
}

// Only true integer types pass. A text such as "12" does not, although QVariant could convert it.
bool isIntegerArg(const QVariant& arg) {
    switch (arg.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar:
        case QMetaType::SChar:
        case QMetaType::Long:
        case QMetaType::ULong:
            return true;
        default:
            return false;
    }
}

}  // namespace

QString delphiFormat(const QString& format, std::initializer_list<QVariant> list) {
    const std::vector<QVariant> args(list);
    QString out;
    out.reserve(format.size() + 16);
    std::size_t next = 0;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        // Parse one directive; on any mismatch copy it unchanged.
        const qsizetype start = i;
        qsizetype pos = i + 1;
        int index = -1;
        {
            // Reads ahead with its own position, because the number is an index only if ":"
            // follows. In "%5d" pos stays put and 5 is read again as the width.
            qsizetype p = pos;
            const int n = readNumber(format, p);
            if (n >= 0 && p < format.size() && format[p] == u':') {
                index = n;
                pos = p + 1;
            }
        }
        bool leftAlign = false;
        if (pos < format.size() && format[pos] == u'-') {
            leftAlign = true;
            ++pos;
        }
        // Without a number this is -1, and no padding takes place.
        const int width = readNumber(format, pos);
        int precision = -1;
        if (pos < format.size() && format[pos] == u'.') {
            ++pos;
            // A point without digits means precision 0, so "%.s" gives an empty text.
            precision = std::max(0, readNumber(format, pos));
        }
        // The format ends inside the directive: copy the tail and stop.
        if (pos >= format.size()) {
            out += format.mid(start);
            break;
        }
        const QChar type = format[pos];
        const char16_t t = type.toLower().unicode();
        const std::size_t argIndex = index >= 0 ? static_cast<std::size_t>(index) : next;
        const bool known = t == u'd' || t == u'u' || t == u'x' || t == u's';
        const bool fits =
            known && argIndex < args.size() &&
            (t == u's' ? args[argIndex].canConvert<QString>() : isIntegerArg(args[argIndex]));
        // `next` does not move here, so the argument stays available: "%f %d" with the single
        // argument 5 gives "%f 5".
        if (!fits) {
            out += format.mid(start, pos - start + 1);
            i = pos + 1;
            continue;
        }
        QString value = convert(args[argIndex], type, precision);
        if (width > value.size()) {
            const QString pad(width - value.size(), u' ');
            value = leftAlign ? value + pad : pad + value;
        }
        out += value;
        // An index also sets where counting goes on: in "%1:s %s" the second directive takes
        // argument 2.
        next = argIndex + 1;
        i = pos + 1;
    }
    return out;
}

}  // namespace vx
