/*
 * Turns arbitrary text or bytes into a single readable line and writes tagged, timed entries to
 * Qt's debug channel. Raw bytes are split into runs of valid UTF-8, which go through the text
 * escaper, and stray bytes, which are written as hex.
 */
#include "foundation/app/debug_log.h"
#include "foundation/app/log_bytes.h"

#include "foundation/monitor/secret_masking.h"

#include <QDateTime>
#include <algorithm>
#include <QtDebug>

namespace vx {

namespace {

// Characters that end a line or reorder what a reader sees, beyond the control characters.
bool changesTheLineLook(char16_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

void appendHex(QString& out, char16_t c, int digits) {
    out += QStringLiteral("%1").arg(uint(c), digits, 16, QLatin1Char('0')).toUpper();
}

// The length of the valid UTF-8 character starting at `at`; 0 when the byte starts none.
qsizetype utf8CharLength(QByteArrayView b, qsizetype at) {
    const auto u = [&](qsizetype i) { return quint8(b[i]); };
    const quint8 lead = u(at);
    qsizetype n = 0;
    quint8 low = 0x80, high = 0xBF;  // the second byte's range
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        // Continuation bytes, C0 and C1 (overlong forms) and F5 upwards start no character.
        return 0;
    }
    // The length test comes first, so a character cut off at the end is not read past the view: E2
    // 82 alone returns 0.
    if (at + n > b.size() || u(at + 1) < low || u(at + 1) > high)
        return 0;
    for (qsizetype i = 2; i < n; ++i) {
        if (u(at + i) < 0x80 || u(at + i) > 0xBF)
            return 0;
    }
    return n;
}

}  // namespace

QString escapeLogBytes(QByteArrayView bytes, qsizetype maxBytes) {
    // A limit below zero shows no bytes and one above the size shows them all. A cut through a
    // character leaves its first bytes as hex: C3 A9 with a limit of 1 gives \xC3 and the dots.
    const QByteArrayView shown = bytes.first(std::clamp<qsizetype>(maxBytes, 0, bytes.size()));
    QString out;
    qsizetype runStart = 0;
    qsizetype at = 0;
    const auto flushRun = [&] {
        if (at > runStart)
            out += escapeLogText(QString::fromUtf8(shown.sliced(runStart, at - runStart)));
    };
    // The bytes 41 FF 42 become A\xFFB: the run A is flushed, FF is written as hex, and a new run
    // starts at 42.
    while (at < shown.size()) {
        const qsizetype n = utf8CharLength(shown, at);
        if (n > 0) {
            at += n;
            continue;
        }
        flushRun();
        out += QLatin1String("\\x");
        appendHex(out, quint8(shown[at]), 2);
        runStart = ++at;
    }
    flushRun();
    if (shown.size() < bytes.size())
        out += QLatin1String("...");
    return out;
}

QString escapeLogText(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
            case u'\r':
                out += QLatin1String("\\r");
                continue;
            case u'\n':
                out += QLatin1String("\\n");
                continue;
            case u'\t':
                out += QLatin1String("\\t");
                continue;
            // Doubled, so a backslash followed by n in the text stays distinct from an escaped
            // line break.
            case u'\\':
                out += QLatin1String("\\\\");
                continue;
            default:
                break;
        }
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            out += QLatin1String("\\x");
            appendHex(out, c, 2);
        } else if (changesTheLineLook(c)) {
            out += QLatin1String("\\u");
            appendHex(out, c, 4);
        } else {
            out += ch;
        }
    }
    return out;
}

// Masking runs on the raw text, before escapes change the characters it looks at; the tag is only
// escaped, so it must hold no secret.
void debugLog(const QString& tag, const QString& text) {
    qDebug().noquote() << u'[' + escapeLogText(tag) + u"] " +
                              QDateTime::currentDateTime().toString(
                                  QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                              u' ' + escapeLogText(maskSecrets(text));
}

}  // namespace vx
