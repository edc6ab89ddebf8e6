#include "foundation/app/debug_log.h"

#include "foundation/monitor/secret_masking.h"

#include <QDateTime>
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

}  // namespace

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

void debugLog(const QString& tag, const QString& text) {
    qDebug().noquote() << u'[' + escapeLogText(tag) + u"] " +
                              QDateTime::currentDateTime().toString(
                                  QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                              u' ' + escapeLogText(maskSecrets(text));
}

}  // namespace vx
