/*
 * Reads numbers from text and writes them back. strToInt and strToInt64 share parseInteger and
 * differ only in the limits they pass; plainDecimal and signedDecimal are stricter readers that
 * accept ASCII digits without prefix or blanks. A failed read gives an empty optional, which the
 * Def variants replace with the caller's default. floatToStr and intToHex go the other way.
 */
#include "foundation/delphi/number_text.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include "foundation/text/hex_digits.h"

namespace vx {
namespace {

// Control characters count as blanks, but the null character does not.
bool isBlank(QChar c) {
    return c.unicode() <= 0x20 && c.unicode() != 0;
}

// Parses like the run time's Val into a 64-bit value; `hexLimit` is the largest hex value
// accepted (it wraps into the signed range), `decMax` the largest decimal magnitude.
std::optional<qint64> parseInteger(QStringView text, quint64 hexLimit, quint64 decMax) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    // The sign comes before the hexadecimal prefix: "-$10" is -16.
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && text[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    } else if (i < n && (text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    }
    // A sign or prefix with nothing after it is no number.
    if (i >= n)
        return std::nullopt;
    quint64 value = 0;
    for (; i < n; ++i) {
        const int d =
            hex ? hexDigitValue(text[i])
                : (text[i].isDigit() && text[i].unicode() < 128 ? text[i].unicode() - '0' : -1);
        if (d < 0)
            return std::nullopt;
        const quint64 base = hex ? 16 : 10;
        // A negative decimal may be one larger in magnitude, as the signed range is.
        const quint64 limit = hex ? hexLimit : decMax + (negative ? 1 : 0);
        // Tested before multiplying, so the value cannot overflow. For "2147483648" in 32 bits,
        // the last step compares 214748364 with (2147483647 - 8) / 10 = 214748363 and refuses;
        // with a minus sign the limit is one higher, the quotient is 214748364, and the number
        // passes.
        if (value > (limit - static_cast<quint64>(d)) / base)
            return std::nullopt;
        value = value * base + static_cast<quint64>(d);
    }
    if (hex) {
        // Hex wraps into the signed range of the target width.
        qint64 signedValue;
        if (hexLimit == 0xFFFFFFFFull) {
            // Going through 32 bits extends the sign: "$FFFFFFFF" gives -1.
            signedValue = static_cast<qint32>(static_cast<quint32>(value));
        } else {
            signedValue = static_cast<qint64>(value);
        }
        return negative ? -signedValue : signedValue;
    }
    if (negative) {
        return static_cast<qint64>(0 - value);  // also gives the minimum for decMax + 1
    }
    return static_cast<qint64>(value);
}

}  // namespace

std::optional<int> strToInt(QStringView text) {
    auto v = parseInteger(text, 0xFFFFFFFFull, 0x7FFFFFFFull);
    if (!v)
        return std::nullopt;
    return static_cast<int>(*v);
}

int strToIntDef(QStringView text, int def) {
    return strToInt(text).value_or(def);
}

std::optional<int> plainDecimal(QStringView text, int max, int maxDigits) {
    // Nine digits at most keep the sum within int whatever the caller asks for. Leading zeros
    // count as digits, so "007" fails with maxDigits 2.
    if (text.isEmpty() || text.size() > qBound(1, maxDigits, 9))
        return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > max)
        return std::nullopt;
    return value;
}

std::optional<int> signedDecimal(QStringView text) {
    const bool negative = text.startsWith(u'-');
    const QStringView digits = negative ? text.mid(1) : text;
    // Ten digits can exceed int but fit easily in the 64-bit sum, so the range test can wait until
    // the end.
    if (digits.isEmpty() || digits.size() > 10)
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (negative)
        value = -value;
    // Checked after the sign is applied, so that -2147483648 is accepted and 2147483648 is not.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

std::optional<qint64> strToInt64(QStringView text) {
    return parseInteger(text, 0xFFFFFFFFFFFFFFFFull, 0x7FFFFFFFFFFFFFFFull);
}

qint64 strToInt64Def(QStringView text, qint64 def) {
    return strToInt64(text).value_or(def);
}

std::optional<double> strToFloat(QStringView text) {
    const QString trimmed = text.trimmed().toString();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double strToFloatDef(QStringView text, double def) {
    return strToFloat(text).value_or(def);
}

QString floatToStr(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Also catches negative zero, which would otherwise print as "-0".
    if (value == 0.0)
        return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.15g", value);
    QString s = QString::fromLatin1(buf);
    // %.15g writes "1e+20"; stored files and older consoles write "1E20" and "1E-5".
    const qsizetype e = s.indexOf(u'e');
    if (e >= 0) {
        QString mantissa = s.left(e);
        QString exponent = s.mid(e + 1);
        const bool neg = exponent.startsWith(u'-');
        // printf puts a sign in front of the exponent, so the first character can go: "1e-05"
        // leaves "05", then "5", and becomes "1E-5".
        exponent.remove(0, 1);
        while (exponent.size() > 1 && exponent.startsWith(u'0'))
            exponent.remove(0, 1);
        s = mantissa + u'E' + (neg ? QStringLiteral("-") : QString()) + exponent;
    }
    return s;
}

// -1 gives "FFFFFFFF", while -2147483649 no longer fits and gives the 64-bit pattern
// "FFFFFFFF7FFFFFFF". `digits` only adds leading zeros; longer numbers are not cut.
QString intToHex(qint64 value, int digits) {
    // Values that fit 32 bits print as the 32-bit pattern, as IntToHex(Integer) does.
    const quint64 bits = (value >= std::numeric_limits<qint32>::min() && value <= 0xFFFFFFFFll)
                             ? static_cast<quint64>(static_cast<quint32>(value))
                             : static_cast<quint64>(value);
    QString s = QString::number(bits, 16).toUpper();
    while (s.size() < digits)
        s.prepend(u'0');
    return s;
}

}  // namespace vx
