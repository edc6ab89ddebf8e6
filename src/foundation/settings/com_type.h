#pragma once
// The kinds of device link the console drives (one byte, values in order from 0), with
// their display names, their settings sections and the key words other modules append to
// their section names for inputs and outputs.
//
// Kinds 1..11 are the matrix switchers (a kind ending in 2 is the front matrix of its
// signal type), 12..16 the display walls of wall group 0 by position, 17 the joystick,
// 18..20 the main walls of groups 1..3, 21 the power sequencer.

#include <QString>
#include <array>
#include <string_view>

namespace vx {

enum class ComType : quint8 {
    ctCtrl,
    ctMatrixVga,
    ctMatrixVga2,
    ctMatrixVideo,
    ctMatrixVideo2,
    ctMatrixDVI,
    ctMatrixDVI2,
    ctMatrixHDMI,
    ctMatrixHDMI2,
    ctMatrixSDI,
    ctMatrixSDI2,
    ctMatrixAudio,
    ctLargeScr,
    ctLargeLeft,
    ctLargeRight,
    ctLargeTop,
    ctLargeBottom,
    ctJoystick,
    ctLargeScr2,
    ctLargeScr3,
    ctLargeScr4,
    ctTimeScheduler,
};

inline constexpr int kComTypeCount = 22;

// The kinds' identifiers, as component streams write an enumerated property of this type.
inline constexpr std::array<const char*, kComTypeCount> kComTypeIdents = {
    "ctCtrl",        "ctMatrixVga",   "ctMatrixVga2",   "ctMatrixVideo", "ctMatrixVideo2",
    "ctMatrixDVI",   "ctMatrixDVI2",  "ctMatrixHDMI",   "ctMatrixHDMI2", "ctMatrixSDI",
    "ctMatrixSDI2",  "ctMatrixAudio", "ctLargeScr",     "ctLargeLeft",   "ctLargeRight",
    "ctLargeTop",    "ctLargeBottom", "ctJoystick",     "ctLargeScr2",   "ctLargeScr3",
    "ctLargeScr4",   "ctTimeScheduler",
};

inline constexpr std::array<std::string_view, kComTypeCount> kComTypeSections = {
    "Ctrl",        "VGA_Matrix",  "VGA_Matrix2",  "VIDEO_Matrix",  "VIDEO_Matrix2", "DVI_Matrix",
    "DVI_Matrix2", "HDMI_Matrix", "HDMI_Matrix2", "SDI_Matrix",    "SDI_Matrix2",   "Audio_Matrix",
    "LargeScr",    "LargeLeft",   "LargeRight",   "LargeTop",      "LargeBottom",   "Joystick",
    "LargeScr2",   "LargeScr3",   "LargeScr4",    "TimeScheduler",
};

inline constexpr std::array<std::string_view, kComTypeCount> kComTypeInKeys = {
    "Ctrl",      "VGAIn",     "VGA2In",     "VideoIn",       "Video2In",    "DVIIn",
    "DVI2In",    "HDMIIn",    "HDMI2In",    "SDIIn",         "SDI2In",      "AudioIn",
    "LargeScr",  "LargeLeft", "LargeRight", "LargeTop",      "LargeBottom", "Joystick",
    "LargeScr2", "LargeScr3", "LargeScr4",  "TimeScheduler",
};

inline constexpr std::array<std::string_view, kComTypeCount> kComTypeOutKeys = {
    "CtrlOut",      "VGAOut",           "VGA2Out",     "VideoOut",     "Video2Out",
    "DVIOut",       "DVI2Out",          "HDMIOut",     "HDMI2Out",     "SDIOut",
    "SDI2Out",      "AudioOut",         "LargeScrOut", "LargeLeftOut", "LargeRightOut",
    "LargeTopOut",  "LargeBottomOut",   "JoystickOut", "LargeScr2Out", "LargeScr3Out",
    "LargeScr4Out", "TimeSchedulerOut",
};

constexpr int toIndex(ComType kind) {
    return static_cast<int>(kind);
}

// Whether an index names a kind (0..21).
constexpr bool isComTypeIndex(int index) {
    return index >= 0 && index < kComTypeCount;
}

QString comTypeSection(ComType kind);
QString comTypeInKey(ComType kind);
QString comTypeOutKey(ComType kind);

// The display name in the current language ("VGA矩阵"; "大屏幕2" for the main wall of
// group 1; "ctJoystick" for the joystick, which has no text of its own).
QString comTypeToStr(ComType kind);
// The first kind whose display name equals text exactly; def when none does.
ComType strToComType(const QString& text, ComType def);

}  // namespace vx
