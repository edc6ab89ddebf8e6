#include "codecs/decoder_texts.h"

#include "codecs/boxes/box_texts.h"
#include "foundation/app/debug_log.h"
#include "foundation/delphi/date_time.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vx::codecs {

namespace {

struct CodeText {
    int code;
    const char16_t* text;
};

constexpr CodeText kErrorTexts[] = {
    {0, u"执行正常."},
    {1000, u"协议非法"},
    {1001, u"不支持的协议码"},
    {1200, u"操作失败，原因未知"},
    {1201, u"系统资源不足"},
    {1202, u"重启失败"},
    {1203, u"设置系统时间出错"},
    {1400, u"网络设置模块错误"},
    {1401, u"网络地址 第一个不在1-223之间"},
    {1402, u"设置mask与IP组合不正确"},
    {1403, u"IP设置不合法，超过255"},
    {1404, u"IP与gateway不在同一网段"},
    {1405, u"子网掩码不合法"},
    {1600, u"用户模块错误"},
    {1601, u"用户名或密码输入非法"},
    {1602, u"密码错误"},
    {1603, u"用户不存在"},
    {1604, u"权限不足"},
    {1801, u"设置帧率不能高于输入帧率"},
};

// Device types with a name (texts "SCodecDevType<code>" of the box texts).
constexpr int kDeviceTypes[] = {100, 101, 102, 200, 300, 1000, 1100, 1200, 1300, 1400};

template <std::size_t N>
const char16_t* find(const CodeText (&table)[N], int code) {
    for (const CodeText& row : table) {
        if (row.code == code)
            return row.text;
    }
    return nullptr;
}

constexpr double kUnixEpochDays = 25569.0;

}  // namespace

QString decoderErrorText(int code) {
    if (const char16_t* t = find(kErrorTexts, code))
        return QString::fromUtf16(t);
    return QStringLiteral("未知错误码:%1").arg(code);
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
    return static_cast<qint64>(std::nearbyint(days * 86400.0));
}

QDateTime unixSecsToDateTime(qint64 secs) {
    return fromDelphiDateTime(static_cast<double>(secs) / 86400.0 + kUnixEpochDays);
}

void decoderDebugLog(const QString& text) {
    debugLog(QString::fromLatin1(kDebugTag), text);
}

}  // namespace vx::codecs
