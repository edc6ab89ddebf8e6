/*
 * Wraps a JSON message in a Base64 frame, sends it over the controller's link and unpacks the JSON
 * that comes back. sendTMsg holds the exclusive session while it gathers the TMSG lines into one
 * comma-joined buffer, then picks the payload out by field position. getDecoderCardIP builds on it
 * and only has to check the JSON. Failures on the link or in decoding end in logTMsg and an empty
 * result.
 */
#include "foundation/device/codec_pass_through.h"

#include "foundation/device/blocking_read.h"
#include "foundation/monitor/monitor_data_list.h"
#include "foundation/monitor/secret_masking.h"
#include "foundation/text/gbk_codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vx {

namespace {

const QString kPassCaption = QStringLiteral("<-透传指令");

}  // namespace

// Base64 contains no comma or angle bracket, so the payload cannot disturb the frame's fields or
// its end.
QByteArray passThroughFrame(int slot, int port, const QByteArray& json) {
    // Qt's coder writes one unbroken line, as the controller needs it.
    QByteArray frame = "<TMSG," + QByteArray::number(slot) + ',' + QByteArray::number(port) + ',' +
                       json.toBase64() + '>';
    return frame;
}

void CodecPassThrough::logTMsg(const QString& caption, const QString& text) {
    // Masking works on the text, so it has to come before the GBK encoding.
    addMonitorData(caption, QStringLiteral("->"), gbk::encode(maskJsonSecrets(text)));
}

QByteArray CodecPassThrough::sendTMsg(const QByteArray& json, int slot, int port) {
    ExclusiveSession session(ch_, true, kLinkWaitMs);
    if (!session) {
        logTMsg(kPassCaption, QStringLiteral("控制卡忙."));
        return QByteArray();
    }
    const QByteArray frame = passThroughFrame(slot, port, json);
    QByteArray collected;
    bool tooLarge = false;
    // The second attempt is made only when the first collected nothing; a refusal, a failed send
    // or a partial answer is not sent again.
    for (int attempt = 1; attempt <= 2 && collected.isEmpty(); ++attempt) {
        if (!ch_.sendToController(frame)) {
            logTMsg(kPassCaption, QStringLiteral("发送失败."));
            return QByteArray();
        }
        bool refused = false;
        const bool closed = readLinesWithIdleLimit(
            ch_.linkClock(), controllerLines(ch_), kReadWaitMs, kReadWaitMs,
            [&](const QByteArray& line) {
                if (isErrLine(line)) {
                    refused = true;
                    return LineStep::Stop;
                }
                if (!ReplyFields(line).wordIs(u"TMSG"))
                    return LineStep::Ignore;
                if (collected.size() + line.size() > kMaxAnswerBytes) {
                    tooLarge = true;
                    return LineStep::Stop;
                }
                if (!collected.isEmpty())
                    collected += ',';
                collected += line;
                // The bare OK line ends the answer; it is collected too, and the field count below
                // relies on it.
                return line == "TMSG,OK" ? LineStep::Stop : LineStep::Continue;
            });
        if (refused) {
            logTMsg(kPassCaption, QStringLiteral("返回值 <Err>."));
            return QByteArray();
        }
        if (tooLarge)
            break;
        if (!closed)
            logTMsg(kPassCaption, QStringLiteral("%1 读取超时(4s).").arg(attempt));
    }
    if (collected.isEmpty()) {
        logTMsg(kPassCaption, QStringLiteral("%1次重发失败.").arg(2));
        return QByteArray();
    }
    const QList<QByteArray> items = collected.split(',');
    QByteArray answer;
    // An answer line TMSG,1,2,payload followed by TMSG,OK splits into six fields with the payload
    // at index 3. Without the OK line there are only four, so a cut-off answer stays empty and is
    // logged below as a parse failure.
    if (items.size() > 5 && !tooLarge) {
        answer = QByteArray::fromBase64(items[3].trimmed());
        answer.replace('\t', QByteArray()).replace('\n', QByteArray());
    }
    if (answer.startsWith('{') || answer.endsWith('}'))
        return answer;
    logTMsg(QStringLiteral("<-解析JSON出错"), gbk::decode(answer));
    return QByteArray();
}

QString CodecPassThrough::getDecoderCardIP(int slot, int port) {
    const QByteArray answer = sendTMsg(R"({"MsgType":116,"Param":{"EthId":[0]}})", slot, port);
    const QJsonDocument doc = QJsonDocument::fromJson(answer);
    if (!doc.isObject())
        return QString();
    const QJsonObject o = doc.object();
    const QJsonValue param = o.value(QStringLiteral("Param"));
    // A missing or non-numeric MsgType reads as -1 and so never matches the expected reply type
    // 117.
    if (o.value(QStringLiteral("MsgType")).toInt(-1) != 117 || !param.isArray() ||
        param.toArray().isEmpty())
        return QString();
    return param.toArray().first().toObject().value(QStringLiteral("IP")).toString();
}

}  // namespace vx
