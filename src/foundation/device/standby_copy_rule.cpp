/*
 * Decides which frames also go to the standby controller: the frame's head is looked up in the
 * exclusion list, and a "<TMSG" head there is settled by the message type inside its payload.
 */
#include "foundation/device/standby_copy_rule.h"

#include "foundation/delphi/comma_text.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vx {

QByteArrayList defaultStandbyExclusions() {
    return {"<RIS2", "<WPR1", "<WIPC", "<WDC2", "<SNET", "<TMSG"};
}

int passThroughMsgType(QByteArrayView frame) {
    const QStringList fields = splitCommaText(QString::fromLatin1(frame));
    if (fields.size() < 4)
        return -1;
    QString payload = fields[3];
    payload.remove(u'>');
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromBase64(payload.toLatin1()));
    if (!doc.isObject())
        return -1;
    const QJsonValue type = doc.object().value(QStringLiteral("MsgType"));
    // toInt() gives 0 for a number that is not whole, so 118.5 does not count as 118.
    return type.isDouble() ? type.toInt() : -1;
}

bool isCopiedToStandby(QByteArrayView frame, const QByteArrayList& exclusions) {
    // The list entries are compared as they stand, so an exclusion must be upper case, five
    // characters long and include the "<".
    const QByteArray head = frame.first(qMin<qsizetype>(5, frame.size())).toByteArray().toUpper();
    if (!exclusions.contains(head))
        return true;
    // A payload that cannot be decoded gives -1, which is not 118, so that frame is copied.
    if (head == "<TMSG")
        return passThroughMsgType(frame) != 118;
    return false;
}

}  // namespace vx
