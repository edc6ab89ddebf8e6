#include "foundation/monitor/monitor_text.h"

#include "foundation/app/file_io.h"
#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/link/frame_text.h"
#include "foundation/text/gbk_codec.h"

namespace vx {
namespace {

constexpr RegisteredText kMonitorTexts[] = {
    {"SStandbyDeviceFmt", u"备用%s"},
};

}  // namespace

std::span<const RegisteredText> monitorTexts() {
    return kMonitorTexts;
}

QString standbyMonitorKind(const QString& kind) {
    static const bool registered = [] {
        registerLanguageTexts(kMonitorTexts);
        return true;
    }();
    (void)registered;
    return delphiFormat(resText("SStandbyDeviceFmt"), {kind});
}

QString monitorTimeText(const QDateTime& time) {
    return time.toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString monitorDataText(const QByteArray& data, bool ascii) {
    if (ascii)
        return gbk::decode(data);
    QString out;
    out.reserve(data.size() * 3);
    static const char kHex[] = "0123456789ABCDEF";
    for (char c : data) {
        const auto b = quint8(c);
        out += QChar(kHex[b >> 4]);
        out += QChar(kHex[b & 0xF]);
        out += u' ';
    }
    return out;
}

QString monitorSaveLine(const MonitorRecord& r, bool ascii) {
    return QStringLiteral("[%1][%2][%3] %4")
        .arg(monitorTimeText(r.time), r.kindText, r.portText, monitorDataText(r.data, ascii));
}

bool saveMonitorRecords(const QList<MonitorRecord>& records, bool ascii, const QString& path) {
    QString text;
    for (const MonitorRecord& r : records)
        text += monitorSaveLine(r, ascii) + QStringLiteral("\r\n");
    return writeFileAtomic(path, gbk::encode(text));
}

std::optional<QByteArray> monitorSendBytes(const QString& text, bool ascii) {
    QByteArray bytes;
    if (ascii) {
        bytes = gbk::encode(text.trimmed());
    } else {
        const QByteArray hex = filterHexText(text.toLatin1(), true);
        for (qsizetype i = 0; i < hex.size(); i += 2) {
            bool ok = false;
            const int v = hex.mid(i, 2).toInt(&ok, 16);
            bytes += char(ok ? v : 0);
        }
    }
    if (bytes.size() > kMonitorSendBufferBytes)
        return std::nullopt;
    return bytes;
}

QStringList pushMonitorHistory(QStringList history, const QString& text) {
    history.removeAll(text);
    history.prepend(text);
    while (history.size() > kMonitorHistoryLimit)
        history.removeLast();
    return history;
}

}  // namespace vx
