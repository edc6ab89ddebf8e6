/*
 * Turns codes and values of the codec protocol into texts and converts times, keeping no state.
 * Result codes and device types are checked against a fixed table before a text key is built from
 * them, so an unlisted number takes a fallback instead of a key of its own. The two time functions
 * are inverses of each other through the Delphi day count.
 */
#include "codecs/decoder_texts.h"

#include "codecs/boxes/box_texts.h"
#include "foundation/app/debug_log.h"
#include "foundation/delphi/date_time.h"
#include "foundation/lang/resource_texts.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vx::codecs {

namespace {

// Error codes a codec answers with a text (registered texts "SDecEncIP_ec<code>").
constexpr int kErrorCodes[] = {0,    1000, 1001, 1200, 1201, 1202, 1203, 1400, 1401, 1402,
                               1403, 1404, 1405, 1600, 1601, 1602, 1603, 1604, 1801};

// Device types with a name (texts "SCodecDevType<code>" of the box texts).
constexpr int kDeviceTypes[] = {100, 101, 102, 200, 300, 1000, 1100, 1200, 1300, 1400};

// Delphi day number of 1970-01-01, counted from 1899-12-30.
constexpr double kUnixEpochDays = 25569.0;

}  // namespace

QString decoderErrorText(int code) {
    // Code 1404 is listed and gives the key SDecEncIP_ec1404; 1406 is not, so it ends in the
    // unknown-code text with its number.
    if (std::find(std::begin(kErrorCodes), std::end(kErrorCodes), code) != std::end(kErrorCodes))
        return resText(QByteArray("SDecEncIP_ec").append(QByteArray::number(code)).constData());
    return boxText("SCodecUnknownError", {code});
}

QString decoderDeviceTypeText(int type) {
    if (std::find(std::begin(kDeviceTypes), std::end(kDeviceTypes), type) == std::end(kDeviceTypes))
        return QString::number(type);
    return boxText(QByteArray("SCodecDevType").append(QByteArray::number(type)).constData());
}

QString decoderProtocolName(int connectType) {
    switch (connectType) {
        case 0:
            return QStringLiteral("private");
        case 1:
            return QStringLiteral("onvif");
        case 3:
            return QStringLiteral("rtsp");
        default:
            return QString();
    }
}

QString decoderNetTypeName(int netType) {
    switch (netType) {
        case 0:
            return QStringLiteral("TCP");
        case 1:
            return QStringLiteral("UDP");
        default:
            return QString();
    }
}

QString colorToDecStr(TColor color) {
    return QString::number(toRrggbb(color));
}

qint64 dateTimeToUnixSecs(const QDateTime& local) {
    const double days = toDelphiDateTime(local) - kUnixEpochDays;
    // Rounds because a second is not an exact binary fraction of a day; plain truncation could
    // come out one second short.
    return static_cast<qint64>(std::nearbyint(days * 86400.0));
}

QDateTime unixSecsToDateTime(qint64 secs) {
    // Dividing as double keeps the time of day: 43200 gives 25569.5, noon on 1970-01-01.
    return fromDelphiDateTime(static_cast<double>(secs) / 86400.0 + kUnixEpochDays);
}

void decoderDebugLog(const QString& text) {
    debugLog(QString::fromLatin1(kDebugTag), text);
}

}  // namespace vx::codecs
