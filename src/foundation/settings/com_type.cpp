#include "foundation/settings/com_type.h"

#include "foundation/lang/resource_texts.h"

namespace vx {
namespace {

QString fromView(std::string_view s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// The display names are resource texts, so they follow the language; the built-in Chinese
// text is the fallback.
struct DisplayName {
    const char* resource;  // nullptr: no resource text
    const char16_t* builtin;
    int number;  // appended to the text when not 0
};

constexpr DisplayName kDisplayNames[kComTypeCount] = {
    {"SControllerName", u"控制器", 0},         {"SMatrixVGAName", u"VGA矩阵", 0},
    {"SMatrixVGA2Name", u"VGA前置矩阵", 0},    {"SMatrixVideoName", u"视频矩阵", 0},
    {"SMatrixVideo2Name", u"视频前置矩阵", 0}, {"SMatrixDVIName", u"DVI矩阵", 0},
    {"SMatrixDVI2Name", u"DVI前置矩阵", 0},    {"SMatrixHDMIName", u"HDMI矩阵", 0},
    {"SMatrixHDMI2Name", u"HDMI前置矩阵", 0},  {"SMatrixSDIName", u"SDI矩阵", 0},
    {"SMatrixSDI2Name", u"SDI前置矩阵", 0},    {"SMatrixAudioName", u"音频矩阵", 0},
    {"SLargeScrName", u"大屏幕", 0},           {"SLargeLeftName", u"左侧屏", 0},
    {"SLargeRightName", u"右侧屏", 0},         {"SLargeTopName", u"上侧屏", 0},
    {"SLargeBottomName", u"下侧屏", 0},        {nullptr, u"ctJoystick", 0},
    {"SLargeScrName", u"大屏幕", 2},           {"SLargeScrName", u"大屏幕", 3},
    {"SLargeScrName", u"大屏幕", 4},           {"STimeSchedulerName", u"时序电源控制器", 0},
};

// A value outside the enumeration (a byte read from a file or a frame) has no texts.
QString entryOf(const std::array<std::string_view, kComTypeCount>& table, ComType kind) {
    return isComTypeIndex(toIndex(kind)) ? fromView(table[static_cast<size_t>(toIndex(kind))])
                                         : QString();
}

}  // namespace

QString comTypeSection(ComType kind) {
    return entryOf(kComTypeSections, kind);
}

QString comTypeInKey(ComType kind) {
    return entryOf(kComTypeInKeys, kind);
}

QString comTypeOutKey(ComType kind) {
    return entryOf(kComTypeOutKeys, kind);
}

QString comTypeToStr(ComType kind) {
    if (!isComTypeIndex(toIndex(kind)))
        return {};
    const DisplayName& d = kDisplayNames[toIndex(kind)];
    const QString builtin = QString::fromUtf16(d.builtin);
    QString text = d.resource ? resText(d.resource, builtin) : builtin;
    if (d.number != 0)
        text += QString::number(d.number);
    return text;
}

ComType strToComType(const QString& text, ComType def) {
    for (int i = 0; i < kComTypeCount; ++i) {
        const auto kind = static_cast<ComType>(i);
        if (comTypeToStr(kind) == text)
            return kind;
    }
    return def;
}

}  // namespace vx
