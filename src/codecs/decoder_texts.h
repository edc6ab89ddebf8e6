#pragma once
// Texts and small conversions of the codec protocol: result code texts, device type names,
// connect and net type names, colours, and the codecs' local-time seconds.

#include "foundation/delphi/color.h"

#include <QDateTime>
#include <QString>

namespace vx::codecs {

// Tag of the codec diagnostics on the debug output.
inline constexpr char kDebugTag[] = "Codec";

// The operator text of a codec result code; "未知错误码:%d" for codes without one.
QString decoderErrorText(int code);
// The name of a device type of the device information reply; the number for unknown types.
QString decoderDeviceTypeText(int type);
// Channel connect type: 0 "private", 1 "onvif", 3 "rtsp"; empty for others.
QString decoderProtocolName(int connectType);
// Channel net type: 0 "TCP", 1 "UDP"; empty for others.
QString decoderNetTypeName(int netType);
// A colour (system colours resolved) as the decimal text of 0xRRGGBB.
QString colorToDecStr(TColor color);
// Local date-time to whole seconds since 1970-01-01 00:00 counted in local time, and back.
qint64 dateTimeToUnixSecs(const QDateTime& local);
QDateTime unixSecsToDateTime(qint64 secs);
// One diagnostic line with the codec tag.
void decoderDebugLog(const QString& text);

}  // namespace vx::codecs
