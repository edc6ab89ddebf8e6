// The stored current language, start-up language selection with the edition's list, switching
// with storage, and form positions in the product's per-user settings.

#include "foundation/lang/current_language.h"
#include "foundation/app/refused_files.h"
#include "foundation/config/oem_config.h"
#include "foundation/lang/app_version.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/settings/app_reg_key.h"
#include "foundation/ui/cn_translate_form.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QSettings>
#include <QStandardPaths>

namespace vx {
namespace {

// Per-user settings go to the test's folder.
struct UserSettingsFixture : ::testing::Test {
    test::TempDataRoot root;

    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           root.file(QStringLiteral("user-settings")));
        freeOEMConfig();
        resourceTexts().reset();
    }
    void TearDown() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        freeOEMConfig();
        getLangManager().setModifyStrings({});
        getLangManager().setLanguagePath(QString());
        resourceTexts().reset();
    }
    void addLanguage(int id, const QByteArray& entries) {
        root.write(QStringLiteral("Lang/L%1/Veltrix.txt").arg(id),
                   "!LanguageID=" + QByteArray::number(id) + "\r\n" + entries);
    }
};

TEST(LocaleIds, CommonLocales) {
    const struct {
        const char* locale;
        int lcid;
    } cases[] = {{"zh_CN", 2052}, {"zh_TW", 1028}, {"en_US", 1033}, {"en_GB", 2057},
                 {"de_DE", 1031}, {"pt_BR", 1046}, {"sw_KE", 1033}};
    for (const auto& c : cases)
        EXPECT_EQ(lcidOfLocale(QLocale(QString::fromLatin1(c.locale))), c.lcid) << c.locale;
}

// What the console tells before it has read a data root follows the operator's last choice in
// any console of this system account, else the system's language.
TEST_F(UserSettingsFixture, StartUpLanguageIsTheLastChoiceElseTheSystems) {
    openProductSettings()->remove(QStringLiteral("Option/LastLangID"));
    EXPECT_EQ(startupLanguageId(), lcidOfLocale(QLocale::system()));
    for (const int lcid : {2052, 1033, 1028}) {
        setCurLangID(lcid);
        EXPECT_EQ(startupLanguageId(), lcid);
    }
    EXPECT_TRUE(isChineseLanguage(1028));
    EXPECT_TRUE(isChineseLanguage(2052));
    EXPECT_FALSE(isChineseLanguage(1033));
    EXPECT_FALSE(isChineseLanguage(1031));
}

TEST_F(UserSettingsFixture, StoredLanguageElseTheSystems) {
    openAppSettings()->remove(QStringLiteral("Option/CurrentLangID"));
    EXPECT_EQ(getCurLangID(), lcidOfLocale(QLocale::system()));
    setCurLangID(1028);
    EXPECT_EQ(getCurLangID(), 1028);
    EXPECT_EQ(openAppSettings()->value(QStringLiteral("Option/CurrentLangID")).toInt(), 1028);
}

TEST_F(UserSettingsFixture, StartUpHonoursTheEditionListAndSwitchingIsStored) {
    addLanguage(1033, "SBtnOk=OK\r\n");
    addLanguage(1028, "SBtnOk=確定\r\n");
    addLanguage(1031, "SBtnOk=Gut\r\nSAppCaption=Acme\r\n");
    OEMConfig& edition = getOEMConfig();
    edition.useLangList = true;
    edition.langList = {QStringLiteral("1033"), QStringLiteral("1031")};
    edition.modifyStrings = {QStringLiteral("Acme=Zenith")};
    setCurLangID(1028);  // stored, but not in the edition's list
    root.write(QStringLiteral("Config/Version.ver"), "7.1\r\n");

    initLanguages();
    LangMgr& m = getLangManager();
    EXPECT_EQ(m.languages().size(), 2u);
    EXPECT_EQ(m.currentLanguageId(), 1033);
    EXPECT_EQ(resText("SBtnOk"), QStringLiteral("OK"));
    EXPECT_EQ(appVersion(), QStringLiteral("7.1"));

    ASSERT_TRUE(changeLanguage(m.indexOfLanguage(1031)));
    EXPECT_EQ(getCurLangID(), 1031);
    EXPECT_EQ(resText("SAppCaption"), QStringLiteral("Zenith"));
    EXPECT_FALSE(changeLanguage(9));
    EXPECT_EQ(getCurLangID(), 1031);
}

class FrmPlaced : public CnTranslateForm {
public:
    explicit FrmPlaced(bool keep) : keep_(keep) { formCreated(); }
    bool savePosition() const override { return keep_; }
    QString translationName() const override { return QStringLiteral("TFrmPlaced"); }

private:
    bool keep_;
};

TEST_F(UserSettingsFixture, FormPositionIsKeptOnlyWhenTheFormAsks) {
    openAppSettings()->remove(QStringLiteral("FormPosition"));
    {
        FrmPlaced form(false);
        form.show();
        form.setGeometry(40, 50, 300, 200);
        form.hide();
    }
    EXPECT_FALSE(openAppSettings()->contains(QStringLiteral("FormPosition/TFrmPlaced_Top")));
    {
        FrmPlaced form(true);
        form.show();
        form.setGeometry(40, 50, 300, 200);
        form.hide();
    }
    const auto s = openAppSettings();
    EXPECT_EQ(s->value(QStringLiteral("FormPosition/TFrmPlaced_Left")).toInt(), 40);
    EXPECT_EQ(s->value(QStringLiteral("FormPosition/TFrmPlaced_Height")).toInt(), 200);
    FrmPlaced again(true);
    EXPECT_EQ(again.geometry(), QRect(40, 50, 300, 200));
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// A language switch whose choice cannot be stored holds for the run and says that the next
// start shows the previous language, naming the settings file, in the language chosen.
TEST_F(UserSettingsFixture, ASwitchThatCannotBeStoredIsTold) {
    addLanguage(1033, "SBtnOk=OK\r\nSLanguageChoiceNotKept=Not kept: %s\r\n");
    addLanguage(1031, "SBtnOk=Gut\r\nSLanguageChoiceNotKept=Nicht behalten: %s\r\n");
    initLanguages();
    LangMgr& m = getLangManager();
    refusedFileNotices().takeNotes();
    // Stored: nothing to tell.
    ASSERT_TRUE(changeLanguage(m.indexOfLanguage(1031)));
    EXPECT_TRUE(refusedFileNotices().takeNotes().isEmpty());
    EXPECT_EQ(getCurLangID(), 1031);
    // The settings' folder is a file: the switch holds, the choice is not stored, and it is told.
    root.write(QStringLiteral("blocked"), "a file, not a folder");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root.file(QStringLiteral("blocked")));
    ASSERT_TRUE(changeLanguage(m.indexOfLanguage(1033)));
    EXPECT_EQ(m.currentLanguageId(), 1033);
    const QStringList notes = refusedFileNotices().takeNotes();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].startsWith(QStringLiteral("Not kept: ") + root.file(QStringLiteral("blocked"))))
        << notes[0].toStdString();
}

}  // namespace
}  // namespace vx
