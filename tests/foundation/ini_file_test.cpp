#include "foundation/ini/ini_file.h"
#include "foundation/text/gbk_codec.h"

#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(IniFile, ParsesWindowsIniText) {
    IniFile ini;
    ini.setText(
        QStringLiteral("stray=1\r\n[CtlSet]\r\n ComPort = COM3 \r\n;comment=1\r\n"
                       "BaundRate=115200\r\n\r\n[InputSrc\\0\\2]\r\nName=通道\r\n"
                       "flag\r\n[ctlset]\r\nExtra=x\r\n"));
    EXPECT_EQ(ini.sections(), QStringList({"CtlSet", "InputSrc\\0\\2"}));
    EXPECT_EQ(ini.readString("CTLSET", "comport"), "COM3");
    EXPECT_EQ(ini.readInteger("CtlSet", "BaundRate", 0), 115200);
    EXPECT_FALSE(ini.valueExists("CtlSet", ";comment"));
    EXPECT_EQ(ini.readString("CtlSet", "Extra"), "x");  // a repeated section merges
    EXPECT_EQ(ini.readString("inputsrc\\0\\2", "name"), QStringLiteral("通道"));
    EXPECT_EQ(ini.keys("InputSrc\\0\\2"), QStringList({"Name", "flag"}));
    EXPECT_FALSE(ini.sectionExists("stray"));

    // A lone CR or LF ends a line as CR LF does.
    ini.setText(QStringLiteral("[A]\rk1=1\nk2=2\r\n\r[B]\rk3=3"));
    EXPECT_EQ(ini.sections(), QStringList({"A", "B"}));
    EXPECT_EQ(ini.keys("A"), QStringList({"k1", "k2"}));
    EXPECT_EQ(ini.readString("B", "k3"), "3");
}

TEST(IniFile, TypedReadsFollowTheOriginal) {
    IniFile ini;
    ini.setText("[S]\nHex=$1F\nBad=abc\nTrue=5\nZero=0\nF=2.5\nEmpty=\n");
    struct Case {
        const char* key;
        int def;
        int expected;
    };
    for (const Case& c : {Case{"Hex", 0, 31}, Case{"Bad", 7, 7}, Case{"Missing", 9, 9},
                          Case{"Empty", 3, 3}, Case{"True", 0, 5}}) {
        EXPECT_EQ(ini.readInteger("S", c.key, c.def), c.expected) << c.key;
    }
    EXPECT_TRUE(ini.readBool("S", "True", false));
    EXPECT_FALSE(ini.readBool("S", "Zero", true));
    EXPECT_TRUE(ini.readBool("S", "Bad", true));
    EXPECT_DOUBLE_EQ(ini.readFloat("S", "F", 0), 2.5);
}

TEST(IniFile, WritesKeepOrderAndRenderCrLf) {
    IniFile ini;
    ini.writeString("B", "k1", "v1");
    ini.writeInteger("A", "n", -3);
    ini.writeBool("B", "flag", true);
    ini.writeString("b", "K1", "v2");  // same key, other case: replaced in place
    ini.writeFloat("A", "f", 0.5);
    EXPECT_EQ(ini.text(), "[B]\r\nk1=v2\r\nflag=1\r\n\r\n[A]\r\nn=-3\r\nf=0.5\r\n\r\n");
    ini.deleteKey("B", "K1");
    ini.eraseSection("a");
    EXPECT_EQ(ini.text(), "[B]\r\nflag=1\r\n\r\n");
}

TEST(IniFile, LineBreaksInValuesCannotForgeLines) {
    IniFile ini;
    ini.writeString("S", "Name", "evil\r\n[Other]\r\nx=1");
    IniFile back;
    back.setText(ini.text());
    EXPECT_EQ(back.sections(), QStringList({"S"}));
    EXPECT_EQ(back.readString("S", "Name"), "evil  [Other]  x=1");
}

TEST(IniFile, BytesAreGbkAndSignaturesAreHonoured) {
    IniFile ini;
    ini.writeString("S", "Name", QStringLiteral("拼接"));
    EXPECT_EQ(ini.bytes(), QByteArray("[S]\r\nName=") + gbk::encode(QStringLiteral("拼接")) +
                               QByteArray("\r\n\r\n"));
    IniFile utf8;
    utf8.setBytes(QByteArray("\xEF\xBB\xBF[S]\r\nName=") + QStringLiteral("拼接").toUtf8());
    EXPECT_EQ(utf8.readString("S", "Name"), QStringLiteral("拼接"));
    IniFile utf16;
    const QString t = QStringLiteral("[S]\r\nName=拼接\r\n");
    QByteArray le("\xFF\xFE");
    le.append(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
    utf16.setBytes(le);
    EXPECT_EQ(utf16.readString("S", "Name"), QStringLiteral("拼接"));
}

TEST(IniFile, SaveAndLoadFiles) {
    test::TempDataRoot root;
    IniFile ini;
    ini.writeString("S", "k", "v");
    ASSERT_TRUE(ini.save(root.file("Config/sub/a.ini")));
    IniFile back;
    ASSERT_TRUE(back.load(root.file("Config/sub/a.ini")));
    EXPECT_EQ(back.readString("S", "k"), "v");
    EXPECT_FALSE(back.load(root.file("missing.ini")));
    EXPECT_TRUE(back.isEmpty());
}

TEST(IniFile, SectionValuesAssignedWhole) {
    IniFile ini;
    ini.setSectionValues("L", {"a=1", " b = 2 ", "", "c"});
    EXPECT_EQ(ini.sectionValues("L"), QStringList({"a=1", "b=2", "c"}));
}
