/*
 * Checks how the program's settings are filled from defaults, edition values and stored INI files,
 * and how they are written back. The settings, the edition and the hot-standby configuration are
 * process-wide objects, so the fixture frees them around a test and points the device id at a
 * folder in a temporary data root. A test writes its files or edition values first, then calls
 * getIniSetting(), which reads once and keeps its values until freeIniSetting(). To see what
 * save() stored, a test frees the object and opens the file itself. Two tests at the end need no
 * fixture: one for section suffixes, one for the registry key built from an edition's name.
 */
#include "foundation/settings/ini_setting.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/config/oem_config.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/app_reg_key.h"
#include "foundation/settings/device_paths.h"

#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

// Gives a test a data root of its own and settings that no earlier test has touched. Nothing is
// loaded here, so a test can still place files or change the edition before its first
// getIniSetting().
class IniSettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These objects outlive a test. Without the frees, values read from another test's folder
        // would still be returned by getIniSetting().
        freeIniSetting();
        freeOEMConfig();
        freeHotStandbyConfig();
        setCurrentDeviceId(QStringLiteral("1-2-3-4"));
    }
    // Runs before the fixture's members are destroyed, so the shared objects are let go while the
    // temporary folder still exists.
    void TearDown() override {
        freeIniSetting();
        freeOEMConfig();
        freeHotStandbyConfig();
        setCurrentDeviceId(QString());
    }
    // A settings file as stored (read after the settings object has let go of it).
    std::unique_ptr<EncryptIniFile> stored(const QString& relative) {
        // An IniSetting reference taken earlier in the test is dangling after this call. Copy what
        // is still needed before calling, or fetch the settings again.
        freeIniSetting();
        return std::make_unique<EncryptIniFile>(root.file(relative), false);
    }
    // The folder name is the device id set in SetUp(). Call this before the first getIniSetting()
    // of a test, since later changes to the file are not seen until the settings are freed.
    void writeDevice(const QByteArray& text) { root.write("Config/1-2-3-4/Setting.ini", text); }

    test::TempDataRoot root;
};

TEST_F(IniSettingTest, DefaultsWithoutFiles) {
    // No file has been written at this point, so the values below are the built-in defaults
    // combined with those of a freshly reset edition.
    IniSetting& s = getIniSetting();
    EXPECT_TRUE(s.ctlSet.netSelect);
    EXPECT_FALSE(s.ctlSet.netUsetcp);
    EXPECT_EQ(s.ctlSet.netIP, QString::fromLatin1(CtlSet::kDefaultNetIP));
    EXPECT_EQ(s.ctlSet.localPort, 5000);
    EXPECT_EQ(s.ctlSet.remotePort, 5000);
    EXPECT_EQ(s.ctlSet.forwardPort, 5001);
    EXPECT_EQ(s.ctlSet.comName, QStringLiteral("COM1"));
    EXPECT_EQ(s.ctlSet.comBaund, 9600);
    EXPECT_TRUE(s.webServerUse);
    EXPECT_EQ(s.webServerPort, 80);
    const MatrixSet& vga = s.matrix(ComType::ctMatrixVga);
    EXPECT_FALSE(vga.valid);
    EXPECT_EQ(vga.factory, QStringLiteral("Korvane"));
    EXPECT_EQ(vga.inCount, 8);
    EXPECT_EQ(vga.comSet.comType, link_kind::kControllerLoopOut);  // no ComType, no ComSelect
    EXPECT_EQ(vga.comSet.dataBits, 3);
    EXPECT_EQ(vga.comSet.remotePort, 5001);
    EXPECT_EQ(s.matrix(ComType::ctJoystick).factory, QStringLiteral("Korvane"));
    EXPECT_TRUE(s.fullMode[3]);
    EXPECT_TRUE(s.groupValid[0]);
    EXPECT_FALSE(s.groupValid[1]);
    EXPECT_TRUE(QFileInfo(root.file("Config")).isDir());
}

TEST_F(IniSettingTest, MatrixDefaultsComeFromTheEdition) {
    // The edition has to be filled in before getIniSetting(), because its values serve as defaults
    // while the settings are read.
    OEMConfig& oem = getOEMConfig();
    oem.defVGAEn = true;
    oem.defVGAMatrix = QStringLiteral("Orvask");
    oem.defAudioEn = true;
    oem.defSDIMatrix = QStringLiteral("Sdix");
    oem.useLogicScreenSize = true;
    // An empty Factory counts as missing and takes the edition's name, while a stored Valid=0 is a
    // real value and wins over defAudioEn = true.
    writeDevice("[VGA_Matrix2]\r\nFactory=\r\n[Audio_Matrix]\r\nValid=0\r\n");
    IniSetting& s = getIniSetting();
    struct Case {
        ComType kind;
        bool valid;
        const char* factory;
    };
    // The VGA enable flag reaches the first VGA matrix only, but the VGA name serves both VGA
    // kinds, and the SDI name both SDI kinds. Audio has no edition name here, so it keeps the
    // built-in factory, as does the joystick.
    for (const Case& c :
         {Case{ComType::ctMatrixVga, true, "Orvask"},
          Case{ComType::ctMatrixVga2, false, "Orvask"},  // empty: the default
          Case{ComType::ctMatrixSDI, false, "Sdix"}, Case{ComType::ctMatrixSDI2, false, "Sdix"},
          Case{ComType::ctMatrixAudio, false, "Korvane"},  // stored Valid=0
          Case{ComType::ctJoystick, false, "Korvane"}}) {
        EXPECT_EQ(s.matrix(c.kind).valid, c.valid) << toIndex(c.kind);
        EXPECT_EQ(s.matrix(c.kind).factory, QString::fromLatin1(c.factory)) << toIndex(c.kind);
    }
    EXPECT_TRUE(s.useLogicScreenSize[2]);
}

TEST_F(IniSettingTest, LegacySerialSwitchBecomesComType) {
    // Three ways a link kind is found. DVI has ComType=0 with ComSelect=1 and becomes serial. HDMI
    // has no ComType and ComSelect=0, which gives the loop-out default. SDI has ComType=4, which
    // means UDP and is not overruled by ComSelect=1.
    writeDevice(
        "[DVI_Matrix]\r\nValid=1\r\nComType=0\r\nComSelect=1\r\nComBaund=19200\r\n"
        "CustomeredCom=ABC\r\n[HDMI_Matrix]\r\nComSelect=0\r\n[SDI_Matrix]\r\nComType=4\r\n"
        "ComSelect=1\r\n");
    IniSetting& s = getIniSetting();
    EXPECT_EQ(s.matrix(ComType::ctMatrixDVI).comSet.comType, link_kind::kSerial);
    EXPECT_EQ(s.matrix(ComType::ctMatrixDVI).comSet.comBaund, 19200);
    EXPECT_EQ(s.matrix(ComType::ctMatrixDVI).customeredCom, QStringLiteral("ABC"));
    EXPECT_EQ(s.matrix(ComType::ctMatrixHDMI).comSet.comType, link_kind::kControllerLoopOut);
    EXPECT_EQ(s.matrix(ComType::ctMatrixSDI).comSet.comType, link_kind::kUdp);
    // Changes the value in memory only. The file is expected to keep ABC after save(), which shows
    // that this key is read but not stored.
    s.matrix(ComType::ctMatrixDVI).customeredCom = QStringLiteral("changed");
    EXPECT_TRUE(s.save());

    // The settings object is gone from here on, so the checks below use the file and no longer
    // touch s.
    const auto f = stored("Config/1-2-3-4/Setting.ini");
    const QString dvi = QStringLiteral("DVI_Matrix");
    // The old ComType=0 is replaced by 2, the serial kind. The two older switches are still
    // written to agree with it: NetSelect=0 and ComSelect=1.
    EXPECT_EQ(f->readString(dvi, "ComType"), QStringLiteral("2"));
    EXPECT_EQ(f->readString(dvi, "NetSelect"), QStringLiteral("0"));
    EXPECT_EQ(f->readString(dvi, "ComSelect"), QStringLiteral("1"));
    EXPECT_EQ(f->readString(dvi, "ComBaund"), QStringLiteral("19200"));
    EXPECT_EQ(f->readString(dvi, "CustomeredCom"), QStringLiteral("ABC"));  // never written
    // A loop-out link is stored with NetSelect=1, so it counts as a network link for the older
    // switch.
    EXPECT_EQ(f->readString(QStringLiteral("HDMI_Matrix"), "NetSelect"), QStringLiteral("1"));
    // Only the matrix kinds and the joystick have sections.
    EXPECT_FALSE(f->sectionExists(QStringLiteral("Ctrl")));
    EXPECT_FALSE(f->sectionExists(QStringLiteral("LargeScr")));
    EXPECT_TRUE(f->sectionExists(QStringLiteral("Joystick")));
}

TEST_F(IniSettingTest, EverythingRoundTrips) {
    {
        // The inner scope ends the life of this reference before the settings are freed below.
        IniSetting& s = getIniSetting();
        s.ctlSet.netSelect = false;
        s.ctlSet.netUsetcp = true;
        s.ctlSet.netIP = QStringLiteral("10.1.1.9");
        s.ctlSet.localPort = 5100;
        s.ctlSet.remotePort = 5200;
        s.ctlSet.forwardPort = 5300;
        s.ctlSet.comSelect = true;
        s.ctlSet.comName = QStringLiteral("ttyUSB0");
        s.ctlSet.comBaund = 115200;
        s.webServerUse = false;
        s.webServerPort = 8081;
        MatrixSet& m = s.matrix(ComType::ctMatrixVideo2);
        m.valid = true;
        m.inCount = 32;
        m.outCount = 16;
        m.factory = QStringLiteral("Acme");
        m.devAddr = 7;
        m.link = QStringLiteral("1=2,3=4");
        // The values are given by position, in the member order of MatrixComSet. A member added or
        // moved there has to be changed here and in the expected value further down alike.
        m.comSet = {3,
                    QStringLiteral("ttyS1"),
                    38400,
                    2,
                    1,
                    4,
                    QStringLiteral("10.2.2.2"),
                    4001,
                    250,
                    QStringLiteral("admin"),
                    QStringLiteral("s3cret"),
                    16,
                    true};
        s.smallScrVisible = true;
        s.bottomMonitor = true;
        s.bottomMonitorCount = 3;
        s.groupName[1] = QStringLiteral("第二组");
        s.hideSubGroup[2] = true;
        s.useLogicScreenSize[3] = true;
        s.fullWidth[3] = 7680;
        s.fullHeight[3] = 2160;
        s.fullMode[3] = false;
        s.fullWidth[1] = 999;  // not stored: group 1 does not use a logical size
        EXPECT_TRUE(s.save());
    }
    // Forces the next getIniSetting() to read the files. Without it the checks would look at the
    // same object that was just filled, and would pass even if save() stored nothing.
    freeIniSetting();
    IniSetting& s = getIniSetting();
    EXPECT_FALSE(s.ctlSet.netSelect);
    EXPECT_TRUE(s.ctlSet.netUsetcp);
    EXPECT_EQ(s.ctlSet.netIP, QStringLiteral("10.1.1.9"));
    EXPECT_EQ(s.ctlSet.forwardPort, 5300);
    EXPECT_TRUE(s.ctlSet.comSelect);
    EXPECT_EQ(s.ctlSet.comName, QStringLiteral("ttyUSB0"));
    EXPECT_EQ(s.ctlSet.comBaund, 115200);
    EXPECT_FALSE(s.webServerUse);
    EXPECT_EQ(s.webServerPort, 8081);
    const MatrixSet& m = s.matrix(ComType::ctMatrixVideo2);
    EXPECT_TRUE(m.valid);
    EXPECT_EQ(m.inCount, 32);
    EXPECT_EQ(m.outCount, 16);
    EXPECT_EQ(m.factory, QStringLiteral("Acme"));
    EXPECT_EQ(m.devAddr, 7);
    EXPECT_EQ(m.link, QStringLiteral("1=2,3=4"));
    const MatrixComSet expected{3,
                                QStringLiteral("ttyS1"),
                                38400,
                                2,
                                1,
                                4,
                                QStringLiteral("10.2.2.2"),
                                4001,
                                250,
                                QStringLiteral("admin"),
                                QStringLiteral("s3cret"),
                                16,
                                true};
    EXPECT_EQ(m.comSet, expected);
    EXPECT_TRUE(s.smallScrVisible);
    EXPECT_TRUE(s.bottomMonitor);
    EXPECT_EQ(s.bottomMonitorCount, 3);
    EXPECT_EQ(s.groupName[1], QStringLiteral("第二组"));
    EXPECT_TRUE(s.hideSubGroup[2]);
    EXPECT_TRUE(s.useLogicScreenSize[3]);
    EXPECT_EQ(s.fullWidth[3], 7680);
    EXPECT_EQ(s.fullHeight[3], 2160);
    EXPECT_FALSE(s.fullMode[3]);
    // The 999 set above was dropped on saving, so the width comes back as 0.
    EXPECT_EQ(s.fullWidth[1], 0);

    // The console-wide part is in Config/Setting.ini, scrambled; the matrix login stays in
    // the scrambled device file.
    EXPECT_TRUE(root.read("Config/Setting.ini").startsWith("\x0C\xD2\x8A\x36"));
    // The raw bytes are read here, past the INI classes: the password must not appear in them as
    // plain text. The checks after this open the same file through EncryptIniFile and do find it.
    const QByteArray device = root.read("Config/1-2-3-4/Setting.ini");
    EXPECT_TRUE(device.startsWith("\x0C\xD2\x8A\x36"));
    EXPECT_FALSE(device.contains("s3cret"));
    const auto f = stored("Config/1-2-3-4/Setting.ini");
    EXPECT_EQ(f->readString(QStringLiteral("VIDEO_Matrix2"), "Pass"), QStringLiteral("s3cret"));
    EXPECT_FALSE(f->valueExists(QStringLiteral("Logic"), "FullWidth1"));
    EXPECT_TRUE(f->valueExists(QStringLiteral("Logic"), "FullWidth3"));
}

TEST_F(IniSettingTest, DeviceChangeReadsTheNewFolder) {
    writeDevice("[SmallScreen]\r\nSmallScrVisible=1\r\n");
    root.write("Config/5-6-7-8/Setting.ini", "[BottomMonitor]\r\nBottomMonitorCount=4\r\n");
    EXPECT_TRUE(getIniSetting().smallScrVisible);
    setCurrentDeviceId(QStringLiteral("5-6-7-8"));
    EXPECT_TRUE(getIniSetting().smallScrVisible);  // read once, until freed
    freeIniSetting();
    // The second folder has no SmallScrVisible, so the default false returns. A value left over
    // from the first device would show up as true.
    EXPECT_FALSE(getIniSetting().smallScrVisible);
    EXPECT_EQ(getIniSetting().bottomMonitorCount, 4);
}

TEST_F(IniSettingTest, HasValidMatrix) {
    IniSetting& s = getIniSetting();
    // One matrix kind is made valid at a time. Audio counts only when the caller asks for it; the
    // joystick and the large screen sit in the same array but do not count as matrices.
    struct Case {
        ComType valid;
        bool withoutAudio;
        bool withAudio;
    };
    for (const Case& c :
         {Case{ComType::ctMatrixAudio, false, true}, Case{ComType::ctMatrixVga, true, true},
          Case{ComType::ctMatrixSDI2, true, true}, Case{ComType::ctJoystick, false, false},
          Case{ComType::ctLargeScr, false, false}}) {
        // Clears the flag left by the previous case, which would otherwise make later answers true
        // for the wrong reason.
        for (MatrixSet& m : s.matrixSet) {
            m.valid = false;
        }
        s.matrix(c.valid).valid = true;
        EXPECT_EQ(s.hasValidMatrix(false), c.withoutAudio) << toIndex(c.valid);
        EXPECT_EQ(s.hasValidMatrix(true), c.withAudio) << toIndex(c.valid);
    }
}

TEST_F(IniSettingTest, WallOptions) {
    // Group 0 is stored in Option without a number, group 2 in Option2 and group 3 in Option3.
    // Option1 is left out on purpose, so group 1 shows the defaults.
    root.write("Config/Config.ini",
               "[Option]\r\nSupportGroup=1\r\nScrLine=300\r\nScrWidth=1920\r\n"
               "[Option2]\r\nGroupValid=1\r\nScrEdgeY=5\r\n[Option3]\r\nScrRotate=2\r\n");
    auto file = std::make_unique<EncryptIniFile>(root.file("Config/Config.ini"), false);
    IniSetting& s = getIniSetting();
    s.readWallOptions(*file);
    EXPECT_TRUE(s.supportGroup);
    // 300 is 256 + 44, so 44 is what remains in the byte.
    EXPECT_EQ(s.scrLine[0], 300 & 0xFF);  // kept as a byte
    EXPECT_EQ(s.scrColumn[0], 2);
    EXPECT_EQ(s.scrWidth[0], 1920);
    // Group 0 is valid although Option has no GroupValid key, while group 1, also without one, is
    // not.
    EXPECT_TRUE(s.groupValid[0]);
    EXPECT_FALSE(s.groupValid[1]);
    EXPECT_TRUE(s.groupValid[2]);
    EXPECT_EQ(s.scrEdgeY[2], 5);
    EXPECT_EQ(s.scrHeight[3], 768);
    EXPECT_EQ(s.scrRotate, 2);

    // Editing group 1 still stores the rotation in Option3.
    s.scrRotate = 3;
    s.scrSubColumn[1] = 4;
    s.writeWallOptions(*file);
    EXPECT_EQ(file->readString(QStringLiteral("Option3"), "ScrRotate"), QStringLiteral("3"));
    EXPECT_FALSE(file->valueExists(QStringLiteral("Option1"), "ScrRotate"));
    EXPECT_FALSE(file->valueExists(QStringLiteral("Option"), "ScrRotate"));
    EXPECT_EQ(file->readString(QStringLiteral("Option1"), "ScrSubColumn"), QStringLiteral("4"));
    // The reduced value is written back: reading 300 and saving replaces it with 44.
    EXPECT_EQ(file->readString(QStringLiteral("Option"), "ScrLine"), QStringLiteral("44"));
}

TEST(IniSettingSuffix, IndexSuffix) {
    // Index 0 has no suffix, which is why the first group's section is plain Option.
    EXPECT_EQ(IniSetting::indexSuffix(0), QString());
    EXPECT_EQ(IniSetting::indexSuffix(3), QStringLiteral("3"));
}

TEST(AppRegKey, FromTheEdition) {
    struct Case {
        bool valid;
        const char16_t* appName;
        const char16_t* organization;
        const char16_t* application;
    };
    // An edition's name is used only if the edition is valid and the name is neither blank nor
    // just dots; otherwise the fixed pair is returned. A usable name is trimmed, and slashes,
    // backslashes and colons become underscores, so it stays one path component: ../../.ssh/x
    // turns into .._.._.ssh_x. The organization changes along with it.
    const Case cases[] = {
        {false, u"Wall", u"Korvane", u"Veltrix"},
        {true, u"", u"Korvane", u"Veltrix"},
        {true, u"   ", u"Korvane", u"Veltrix"},
        {true, u"  大屏控制 ", u"Veltrix", u"大屏控制"},
        {true, u"../../.ssh/x", u"Veltrix", u".._.._.ssh_x"},
        {true, u"..", u"Korvane", u"Veltrix"},
        {true, u"a\\b:c", u"Veltrix", u"a_b_c"},
    };
    for (const Case& c : cases) {
        // A local edition, new in each round, so the shared one from getOEMConfig() is not
        // involved and nothing carries over between cases.
        OEMConfig edition;
        edition.valid = c.valid;
        edition.appName = QString::fromUtf16(c.appName);
        const AppKey key = appKeyFor(edition);
        EXPECT_EQ(key.organization, QString::fromUtf16(c.organization)) << c.valid;
        EXPECT_EQ(key.application, QString::fromUtf16(c.application))
            << edition.appName.toStdString();
    }
    EXPECT_EQ((AppKey{QStringLiteral("Korvane"), QStringLiteral("Veltrix")}).regKey(),
              QStringLiteral("Software\\Korvane\\Veltrix"));
}

}  // namespace
