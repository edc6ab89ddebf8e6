/*
 * Gathers what a codec reports into one BoxInfo for the box dialogs, and holds the small text
 * rules they share. searchBoxInfo makes its reads one after another; a failed one is logged where
 * noted and leaves its fields at their defaults or a placeholder, and the reads after it still
 * run. parseBoxColor turns the reported colour text into something to show, and isUsableAddress
 * judges what was typed.
 */
#include "codecs/boxes/box_info.h"

#include "codecs/decoder_helper.h"
#include "codecs/decoder_texts.h"
#include "foundation/delphi/color.h"
#include "foundation/delphi/number_text.h"
#include "foundation/link/address_fields.h"
#include "foundation/link/ip_address.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace vx::codecs {

BoxInfo searchBoxInfo(DecoderHelper& d, bool wantPrefer) {
    BoxInfo info;
    QJsonArray net;
    if (d.getNetwork({0}, net) < 0) {
        decoderDebugLog(QStringLiteral("获取网络信息失败!"));
    } else {
        info.haveNetwork = true;
        // Each entry overwrites the one before, so with several entries the last one is kept.
        for (const QJsonValue& v : net) {
            const QJsonObject e = v.toObject();
            info.ip = e.value(QStringLiteral("IP")).toString();
            info.mask = e.value(QStringLiteral("SubNetMask")).toString();
            info.gateway = e.value(QStringLiteral("GateWay")).toString();
            info.mac = normalizedMac(e.value(QStringLiteral("Mac")).toString());
        }
    }
    QJsonObject dns;
    if (d.getDns(dns) < 0) {
        decoderDebugLog(QStringLiteral("获取 DNS 失败!"));
    } else {
        info.firstDns = dns.value(QStringLiteral("FirstDns")).toString();
        info.secondDns = dns.value(QStringLiteral("SecondDns")).toString();
    }
    if (const std::optional<DeviceInfo> dev = d.getDeviceInfo()) {
        info.haveDevice = true;
        info.devType = dev->typeText;
        info.devId = dev->devId;
        info.version = dev->version;
    } else {
        info.devType = info.devId = info.version = QStringLiteral("???");
        decoderDebugLog(QStringLiteral("获取设备信息失败!"));
    }
    info.backColor = d.getBackColor();
    if (info.backColor.isEmpty())
        decoderDebugLog(QStringLiteral("获取视频背景颜色失败!"));
    if (wantPrefer)
        info.prefer = d.getPrefer();
    return info;
}

QString normalizedMac(const QString& mac) {
    // The MAC edit of the settings dialog has a pattern with dashes, which a colon form would not
    // match.
    return mac.toUpper().replace(u':', u'-');
}

// Examples: "16711680" is digits only, so it is read as decimal and gives $FF0000; "#FF0000" gives
// the same red; "33554431" is above 2^24 = 16777216 and means no video; "-5" and an empty text
// give nothing.
std::optional<BoxColor> parseBoxColor(const QString& text) {
    const QString t = text.trimmed();
    bool isNumber = false;
    const qint64 number = t.toLongLong(&isNumber);
    if (isNumber && number >= (qint64(1) << 24))
        return BoxColor{true, QColor(Qt::black)};
    const bool decimal =
        !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
    // -1 stands for no colour; it remains when the digits overflow qint64 or the text is not
    // hexadecimal.
    qint64 value = -1;
    if (decimal && isNumber) {
        value = number;
    } else if (!decimal) {
        // "#RRGGBB", or any other text: hexadecimal.
        const QString hex = t.startsWith(u'#') ? t.mid(1) : t;
        const bool hexDigits =
            !hex.isEmpty() && hex.size() <= 6 && std::all_of(hex.begin(), hex.end(), [](QChar ch) {
                return (ch >= u'0' && ch <= u'9') || (ch.toLower() >= u'a' && ch.toLower() <= u'f');
            });
        if (hexDigits)
            value = strToInt(QString(u'$' + hex)).value_or(-1);
    }
    if (value < 0)
        return std::nullopt;
    return BoxColor{false, toQColor(fromRrggbb(std::uint32_t(value)))};
}

bool isUsableAddress(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || !acceptsAddress(AddressField::Codec, t))
        return false;
    const QStringList parts = t.split(u'.');
    return parts.size() == 4 && parts[0].toInt() != 0;
}

}  // namespace vx::codecs
