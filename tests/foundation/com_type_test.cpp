/*
 * Pins the fixed texts tied to each ComType: its display name, its settings section and its input
 * and output keys. It also checks the way back from display name to kind, with a caller-chosen
 * fallback, and the one-line description of a MatrixComSet. The section and key texts are compared
 * literally, so changing one of them in the code shows up here.
 */
#include "foundation/settings/com_type.h"
#include "foundation/settings/link_settings.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(ComType, NamesSectionsAndKeys) {
    struct Case {
        ComType kind;
        const char16_t* name;
        const char* section;
        const char* in;
        const char* out;
    };
    // The keys cannot be derived from the section by one rule: Ctrl uses its section name as the
    // input key, while VGA_Matrix uses VGAIn.
    const Case cases[] = {
        {ComType::ctCtrl, u"控制器", "Ctrl", "Ctrl", "CtrlOut"},
        {ComType::ctMatrixVga, u"VGA矩阵", "VGA_Matrix", "VGAIn", "VGAOut"},
        {ComType::ctMatrixVideo2, u"视频前置矩阵", "VIDEO_Matrix2", "Video2In", "Video2Out"},
        {ComType::ctMatrixAudio, u"音频矩阵", "Audio_Matrix", "AudioIn", "AudioOut"},
        {ComType::ctLargeBottom, u"下侧屏", "LargeBottom", "LargeBottom", "LargeBottomOut"},
        {ComType::ctJoystick, u"ctJoystick", "Joystick", "Joystick", "JoystickOut"},
        {ComType::ctLargeScr3, u"大屏幕3", "LargeScr3", "LargeScr3", "LargeScr3Out"},
        {ComType::ctTimeScheduler, u"时序电源控制器", "TimeScheduler", "TimeScheduler",
         "TimeSchedulerOut"},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(comTypeToStr(c.kind), name) << c.section;
        EXPECT_EQ(comTypeSection(c.kind), QString::fromLatin1(c.section));
        EXPECT_EQ(comTypeInKey(c.kind), QString::fromLatin1(c.in));
        EXPECT_EQ(comTypeOutKey(c.kind), QString::fromLatin1(c.out));
        // The fallback is ctCtrl, so for the other kinds a failed lookup shows up as a mismatch.
        EXPECT_EQ(strToComType(name, ComType::ctCtrl), c.kind) << c.section;
    }
    // ctTimeScheduler has to stay the last kind, because the count is its index plus one.
    EXPECT_EQ(toIndex(ComType::ctTimeScheduler), kComTypeCount - 1);

    // A byte from a file or a frame that names no kind has no texts.
    const auto unknown = static_cast<ComType>(kComTypeCount);
    EXPECT_EQ(comTypeToStr(unknown), QString());
    EXPECT_EQ(comTypeSection(unknown), QString());
    EXPECT_EQ(comTypeInKey(static_cast<ComType>(200)), QString());
    EXPECT_EQ(comTypeOutKey(static_cast<ComType>(255)), QString());
}

TEST(ComType, StrToComTypeNeedsTheExactDisplayName) {
    EXPECT_EQ(toIndex(strToComType(QStringLiteral("ctJoystick"), ComType::ctCtrl)), 17);
    // Near misses that must not match: an unknown word, another letter case, a section name
    // instead of a display name, a leading space and an empty text.
    for (const QString& text :
         {QStringLiteral("unknown"), QStringLiteral("vga矩阵"), QStringLiteral("VGA_Matrix"),
          QStringLiteral(" 控制器"), QString()}) {
        EXPECT_EQ(strToComType(text, ComType::ctLargeTop), ComType::ctLargeTop)
            << text.toStdString();
    }
    // Every display name leads back to its own kind.
    for (int i = 0; i < kComTypeCount; ++i) {
        const auto kind = static_cast<ComType>(i);
        // Two kinds sharing a display name would break this, since the lookup can return only one
        // of them.
        EXPECT_EQ(strToComType(comTypeToStr(kind), ComType::ctCtrl), kind) << i;
    }
}

TEST(MatrixComSet, OneLineDescription) {
    MatrixComSet s;
    s.comName = QStringLiteral("COM3");
    s.comBaund = 115200;
    s.remoteIP = QStringLiteral("10.0.0.5");
    s.remotePort = 4001;
    struct Case {
        quint8 comType;
        const char16_t* text;
    };
    // Type 2 shows port name and baud rate, 3 and 4 show the protocol with address and port, and
    // the other values tried here, 0, 1 and 9, share one fixed text.
    for (const Case& c :
         {Case{2, u"COM3,115200"}, Case{3, u"TCP,10.0.0.5:4001"}, Case{4, u"UDP,10.0.0.5:4001"},
          Case{1, u"控制器环出串口"}, Case{0, u"控制器环出串口"}, Case{9, u"控制器环出串口"}}) {
        // The same filled object serves every case, so comType alone decides which fields appear.
        s.comType = c.comType;
        EXPECT_EQ(matrixComSetToStr(s), QString::fromUtf16(c.text)) << int(c.comType);
    }
}
