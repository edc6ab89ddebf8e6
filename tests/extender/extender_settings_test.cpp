// The box account an operator enters in the extender window is stored through the console's
// own settings object, which keeps Config/Setting.ini: the tool reads it back, and a later
// save of the console's settings (which writes the whole file it holds) keeps it.

#include "extender/extender_settings.h"
#include "foundation/app/data_root.h"
#include "foundation/app/file_io.h"
#include "foundation/app/refused_files.h"
#include "foundation/ini/scrambled_stream.h"
#include "foundation/settings/ini_setting.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QDir>

namespace vx::extender {
namespace {

TEST(ExtenderSettings, AStoredBoxAccountIsReadBackAndOutlivesTheConsolesNextSave) {
    const vx::test::TempDataRoot root;
    freeIniSetting();
    IniSetting& console = getIniSetting();  // holds Setting.ini from now on

    ASSERT_TRUE(storeBoxAccount(QStringLiteral("admin_t"), QStringLiteral("pw 1")));
    ExtenderSettings read = loadExtenderSettings();
    EXPECT_EQ(read.boxUser, QStringLiteral("admin_t"));
    EXPECT_EQ(read.boxPassword, QStringLiteral("pw 1"));
    EXPECT_TRUE(read.hasAccount());

    console.ctlSet.netIP = QStringLiteral("10.1.2.3");
    ASSERT_TRUE(console.save());
    freeIniSetting();
    read = loadExtenderSettings();
    EXPECT_EQ(read.boxUser, QStringLiteral("admin_t"));
    EXPECT_EQ(read.boxPassword, QStringLiteral("pw 1"));
    EXPECT_EQ(getIniSetting().ctlSet.netIP, QStringLiteral("10.1.2.3"));
    freeIniSetting();
}

// A damaged settings file is moved aside by the first reader that meets it: the console's own
// settings at start, or the tool. Either way the tool tells it as damaged, naming where it
// went, not as a box account that was never set; a file never written is no fault.
TEST(ExtenderSettings, ADamagedSettingsFileIsToldAsDamagedNotAsAMissingAccount) {
    for (const bool consoleFirst : {true, false}) {
        SCOPED_TRACE(consoleFirst ? "the console's settings read it first" : "the tool reads it");
        const vx::test::TempDataRoot root;
        freeIniSetting();
        refusedFileNotices().takePending();
        EXPECT_TRUE(loadExtenderSettings().unreadSettings.isEmpty());
        // Scrambled content that inflates beyond any settings file: refused unread.
        QByteArray content = "[Extender]\r\nBoxUser=admin_t\r\nBoxPassword=pw\r\n";
        content.append(QByteArray(kMaxSettingsFileBytes + 1 - content.size(), ';'));
        const QString path = configFile(QStringLiteral("Setting.ini"));
        root.write("Config/Setting.ini", *encryptStream(content));
        if (consoleFirst)
            getIniSetting();
        const ExtenderSettings read = loadExtenderSettings();
        EXPECT_FALSE(read.hasAccount());
        const QList<RefusedFile> refused = refusedFileNotices().takePending();
        ASSERT_EQ(refused.size(), 1);
        EXPECT_EQ(read.unreadSettings, refusedFilesText(refused));
        EXPECT_TRUE(read.unreadSettings.contains(QDir::toNativeSeparators(path)))
            << read.unreadSettings.toStdString();
        freeIniSetting();
    }
}

}  // namespace
}  // namespace vx::extender
