#include "foundation/settings/com_type.h"

namespace vx {
namespace {

QString fromView(std::string_view s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

const std::array<QString, kComTypeCount>& displayNames() {
    static const std::array<QString, kComTypeCount> names = {
        QStringLiteral("控制器"),          QStringLiteral("VGA矩阵"),
        QStringLiteral("VGA前置矩阵"),     QStringLiteral("视频矩阵"),
        QStringLiteral("视频前置矩阵"),    QStringLiteral("DVI矩阵"),
        QStringLiteral("DVI前置矩阵"),     QStringLiteral("HDMI矩阵"),
        QStringLiteral("HDMI前置矩阵"),    QStringLiteral("SDI矩阵"),
        QStringLiteral("SDI前置矩阵"),     QStringLiteral("音频矩阵"),
        QStringLiteral("大屏幕"),          QStringLiteral("左侧屏"),
        QStringLiteral("右侧屏"),          QStringLiteral("上侧屏"),
        QStringLiteral("下侧屏"),          QStringLiteral("ctJoystick"),
        QStringLiteral("大屏幕%1").arg(2), QStringLiteral("大屏幕%1").arg(3),
        QStringLiteral("大屏幕%1").arg(4), QStringLiteral("时序电源控制器"),
    };
    return names;
}

}  // namespace

QString comTypeSection(ComType kind) {
    return fromView(kComTypeSections[static_cast<size_t>(toIndex(kind))]);
}

QString comTypeInKey(ComType kind) {
    return fromView(kComTypeInKeys[static_cast<size_t>(toIndex(kind))]);
}

QString comTypeOutKey(ComType kind) {
    return fromView(kComTypeOutKeys[static_cast<size_t>(toIndex(kind))]);
}

QString comTypeToStr(ComType kind) {
    return displayNames()[static_cast<size_t>(toIndex(kind))];
}

ComType strToComType(const QString& text, ComType def) {
    const auto& names = displayNames();
    for (int i = 0; i < kComTypeCount; ++i) {
        if (names[static_cast<size_t>(i)] == text)
            return static_cast<ComType>(i);
    }
    return def;
}

}  // namespace vx
