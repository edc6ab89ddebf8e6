// Language files, the language manager, and run-time switching of registered texts and of
// open translatable forms.

#include "foundation/ini/scrambled_stream.h"
#include "foundation/lang/app_version.h"
#include "foundation/lang/const_names.h"
#include "foundation/lang/current_language.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/language_file.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/lang/screen_dpi.h"
#include "foundation/lang/text_table.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/ui/cn_translate_form.h"
#include "foundation/ui/extender_tool.h"
#include "foundation/ui/prompt.h"
#include "foundation/ui/prompt_button_texts.h"
#include "foundation/ui/show_info_dlg.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <algorithm>
#include <functional>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringListModel>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx {
namespace {

// Covers which bytes count as a language file and how its lines become keys and values. A file
// without a usable id in its header yields no object at all rather than an empty one.
TEST(LanguageFileParse, HeaderEntriesAndValues) {
    // A value runs from the first equals sign to the end of the line, so A=x=y gives x=y, and a
    // line without one is skipped. <br> becomes CR LF, and keys are found regardless of case, as A
    // is looked up as a. Text may be UTF-8, with or without a byte order mark, or GBK. The id must
    // come before the entries and be a number other than 0.
    const struct {
        QByteArray bytes;
        bool valid;
        int id;
        const char* key;
        QString value;
    } cases[] = {
        {"!LanguageID=1033\r\n!LanguageName=English\r\nSBtnOk=OK\r\n", true, 1033, "SBtnOk", "OK"},
        {"!LanguageID=1033\nA=one<br>two\n", true, 1033, "A", "one\r\ntwo"},
        {"!LanguageID=1033\nA=x=y\nno equals here\n", true, 1033, "a", "x=y"},
        {"\xEF\xBB\xBF!LanguageID=1028\nSBtnOk=\xE7\xA2\xBA\xE5\xAE\x9A\n", true, 1028, "SBtnOk",
         QStringLiteral("確定")},
        {"!LanguageID=2052\nSBtnOk=" + gbk::encode(u"确定") + "\n", true, 2052, "SBtnOk",
         QStringLiteral("确定")},
        {"SBtnOk=OK\n!LanguageID=1033\n", false, 0, "", {}},
        {"!LanguageID=0\nSBtnOk=OK\n", false, 0, "", {}},
        {"!LanguageID=abc\n", false, 0, "", {}},
        {"", false, 0, "", {}},
    };
    for (const auto& c : cases) {
        const auto f = LanguageFile::parse(c.bytes);
        // Stops at the first wrong verdict; a file that is rightly refused has nothing further to
        // compare and is skipped below.
        ASSERT_EQ(f.has_value(), c.valid) << c.bytes.constData();
        if (!f)
            continue;
        EXPECT_EQ(f->id(), c.id);
        EXPECT_EQ(f->value(QString::fromLatin1(c.key)), c.value) << c.bytes.constData();
    }
}

// Builds a valid language file as UTF-8 with the id line first, as the parser requires. The last
// entry also ends in CR LF, which the tests with shortened files depend on.
QByteArray langFile(int id, const QString& name, const QStringList& entries) {
    QString text = QStringLiteral("!LanguageID=%1\r\n!LanguageName=%2\r\n").arg(id).arg(name);
    for (const QString& e : entries)
        text += e + QStringLiteral("\r\n");
    return text.toUtf8();
}

// Wraps the process-wide language manager and text table. The usual order in a test is
// addLanguage(), then listLanguages() to scan the folder, then selectStartLanguage() or
// setCurrentIndex() to apply a language. Forms and texts are looked at after that.
struct LanguageFixture : ::testing::Test {
    test::TempDataRoot root;

    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Runs before and after a test, because the manager, the texts and the DPI override are shared
    // by the whole process. It does not touch the built-in language or Qt's own translations; a
    // test that changes those has to put them back itself.
    void reset() {
        getLangManager().setModifyStrings({});
        // No test creates this folder, so the list of languages becomes empty.
        getLangManager().setLanguagePath(root.file(QStringLiteral("none")));
        // Drops applied translations. Since a missing key keeps the text shown before, leftovers
        // from another test would otherwise remain visible.
        resourceTexts().reset();
        setScreenDPIOverride(0);
    }
    // The folder name is also written as the language's name. This only stores the file; the
    // manager does not know of it until listLanguages() is called.
    void addLanguage(const QString& folder, int id, const QStringList& entries,
                     const QString& fileName = QStringLiteral("Veltrix.txt")) {
        root.write(QStringLiteral("Lang/") + folder + u'/' + fileName,
                   langFile(id, folder, entries));
    }
    LangMgr& manager() { return getLangManager(); }
    // Without a list, any valid language is offered. A given list holds ids as text, such as 1033,
    // not folder names.
    void listLanguages(const std::optional<QStringList>& allowed = std::nullopt) {
        manager().setLanguagePath(root.file(QStringLiteral("Lang")), allowed);
    }
};

TEST_F(LanguageFixture, LanguagesAreFoldersWithAValidFile) {
    addLanguage(QStringLiteral("English"), 1033, {});
    // The file name differs in case from the usual one and must still be found, on a file system
    // that tells cases apart too.
    addLanguage(QStringLiteral("Big5"), 1028, {}, QStringLiteral("veltrix.TXT"));
    // Three files that must not be offered: one without a header, one with another file name, and
    // one lying directly in Lang instead of in a folder of its own.
    root.write(QStringLiteral("Lang/Broken/Veltrix.txt"), "SBtnOk=OK\r\n");
    root.write(QStringLiteral("Lang/Other/Other.txt"), langFile(1041, "x", {}));
    root.write(QStringLiteral("Lang/Veltrix.txt"), langFile(1049, "top", {}));
    listLanguages();
    // Stops here if the count is wrong, as the indexing below would then read past the end. The
    // languages come back as 1028, 1033, not in the order they were written.
    ASSERT_EQ(manager().languages().size(), 2u);
    EXPECT_EQ(manager().languages()[0].id, 1028);
    EXPECT_EQ(manager().languages()[1].id, 1033);
    EXPECT_EQ(manager().languages()[1].name, QStringLiteral("English"));

    listLanguages(QStringList{QStringLiteral("1033")});
    ASSERT_EQ(manager().languages().size(), 1u);
    EXPECT_EQ(manager().languages()[0].id, 1033);
}

TEST_F(LanguageFixture, ScrambledFilesAreReadAndDamagedOnesAreNotOffered) {
    QDir().mkpath(root.file(QStringLiteral("Lang/en")));
    QDir().mkpath(root.file(QStringLiteral("Lang/bad")));
    ASSERT_TRUE(encryptStreamToFile(langFile(1033, "English", {"SBtnNo=No"}),
                                    root.file(QStringLiteral("Lang/en/Veltrix.txt"))));
    // Scrambled correctly first and then shortened by 6 bytes, so the damage lies in the scrambled
    // data and not in the language text.
    QByteArray damaged = *encryptStream(langFile(1031, "Deutsch", {"SBtnNo=Nein"}));
    damaged.truncate(damaged.size() - 6);
    root.write(QStringLiteral("Lang/bad/Veltrix.txt"), damaged);
    listLanguages();
    ASSERT_EQ(manager().languages().size(), 1u);
    manager().selectStartLanguage(1033);
    EXPECT_EQ(resText("SBtnNo"), QStringLiteral("No"));
}

TEST_F(LanguageFixture, StartLanguageIsTheStoredOneElseEnglishElseNone) {
    // The stored language is taken if present, otherwise 1033. With only 1028 present and 2052
    // wanted, nothing is chosen: the manager does not settle for whatever language it finds, and
    // id 0 stands for the built-in texts.
    const struct {
        int wanted;
        QList<int> present;
        int expected;
    } cases[] = {
        {1028, {1028, 1033}, 1028},
        {2052, {1028, 1033}, 1033},
        {2052, {1028}, 0},
        {1033, {}, 0},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so languages written for an earlier one are not found again.
        test::TempDataRoot fresh;
        for (int id : c.present)
            fresh.write(QStringLiteral("Lang/L%1/Veltrix.txt").arg(id),
                        langFile(id, "x", {QStringLiteral("SBtnOk=ok%1").arg(id)}));
        // Needed because a case may end with no language applied. The third case expects the
        // built-in text, and without the reset it would still see ok1033 from the second.
        resourceTexts().reset();
        manager().setLanguagePath(fresh.file(QStringLiteral("Lang")));
        manager().selectStartLanguage(c.wanted);
        EXPECT_EQ(manager().currentLanguageId(), c.expected) << c.wanted;
        EXPECT_EQ(resText("SBtnOk"),
                  c.expected ? QStringLiteral("ok%1").arg(c.expected) : QStringLiteral("确定"));
    }
}

// A language file is taken whole or not at all: one cut short (inside a line or at a line's
// end) or junk is not offered, none of its texts is shown, and it is named as refused.
TEST_F(LanguageFixture, ACutOrJunkLanguageFileIsRefusedWholeAndNamed) {
    // Both files carry the same 601 keys, this one and the 600 below. The Chinese SBtnOk differs
    // from the built-in text on purpose, so a check can tell whether the Chinese file or the
    // built-in text is being shown.
    QStringList english{QStringLiteral("SBtnOk=OK")};
    QStringList chinese{QStringLiteral("SBtnOk=好")};
    for (int i = 0; i < 600; ++i) {
        english << QStringLiteral("STestEntry%1=English text %1").arg(i);
        chinese << QStringLiteral("STestEntry%1=中文 %1").arg(i);
    }
    const QByteArray whole = langFile(1033, QStringLiteral("English"), english);
    // Finds the first line end in the second half and steps past it. The shortened file then
    // consists of complete lines only, so no broken line gives the cut away.
    const qsizetype lineEndAtHalf = whole.indexOf('\n', whole.size() / 2) + 1;
    struct Case {
        const char* what;
        QByteArray bytes;
        bool taken;
    };
    // The shortest cut removes just the final line feed, and even that must be refused. The junk
    // case has the full length of the good file, so its size looks right and only its content is
    // wrong.
    const Case cases[] = {
        {"whole", whole, true},
        {"cut at 25 %", whole.left(whole.size() / 4), false},
        {"cut at 50 %", whole.left(whole.size() / 2), false},
        {"cut at 95 %", whole.left(whole.size() * 95 / 100), false},
        {"one byte short", whole.chopped(1), false},
        {"cut at a line's end", whole.left(lineEndAtHalf), false},
        {"junk", QByteArray(whole.size(), '\x9C'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDataRoot fresh;
        fresh.write(QStringLiteral("Lang/English/Veltrix.txt"), c.bytes);
        fresh.write(QStringLiteral("Lang/Chinese/Veltrix.txt"), langFile(2052, QStringLiteral("中文"), chinese));
        // Clears the English texts of the first case; they would otherwise survive into the
        // refused ones and look like texts taken from a cut file.
        resourceTexts().reset();
        manager().setLanguagePath(fresh.file(QStringLiteral("Lang")));
        manager().selectStartLanguage(1033);
        EXPECT_EQ(manager().indexOfLanguage(1033) >= 0, c.taken);
        // A refused English file does not lead to the Chinese one although that is present: the id
        // is 0 and the text is the built-in one, not the 好 of the Chinese file.
        EXPECT_EQ(manager().currentLanguageId(), c.taken ? 1033 : 0);
        EXPECT_EQ(resText("SBtnOk"), c.taken ? QStringLiteral("OK") : QStringLiteral("确定"));
        EXPECT_EQ(manager().refusedFiles(),
                  c.taken ? QStringList() : QStringList{fresh.file(QStringLiteral("Lang/English/Veltrix.txt"))});
        // The good language beside the refused one stays on offer, so one bad file does not spoil
        // the scan.
        EXPECT_GE(manager().indexOfLanguage(2052), 0);
    }
}

// Qt's own dialogs (the file dialogs' "Save As", their buttons) speak the operator's language:
// Chinese with the Chinese language and with the built-in texts, English with English.
TEST_F(LanguageFixture, QtsOwnTextsFollowTheLanguage) {
    addLanguage(QStringLiteral("English"), 1033, {});
    addLanguage(QStringLiteral("Chinese"), 2052, {});
    // Asks Qt anew at each call. Keeping the string instead would show the language that was
    // active when it was fetched.
    const auto saveAs = [] { return QCoreApplication::translate("QFileDialog", "Save As"); };
    // A case is a function because the states are reached differently: two by choosing a listed
    // language, the last by removing the languages altogether.
    const struct {
        const char* name;
        std::function<void()> choose;
        const char* expected;
    } cases[] = {
        {"Chinese", [this] { manager().setCurrentIndex(manager().indexOfLanguage(2052)); },
         "另存为"},
        {"English", [this] { manager().setCurrentIndex(manager().indexOfLanguage(1033)); },
         "Save As"},
        {"built-in texts",
         [this] {
             // Pointing at a missing folder empties the list, so asking for 1033 selects nothing.
             // The built-in texts are Chinese, and Qt's have to match them.
             manager().setLanguagePath(root.file(QStringLiteral("none")));
             manager().selectStartLanguage(1033);
         },
         "另存为"},
    };
    listLanguages();
    for (const auto& c : cases) {
        c.choose();
        EXPECT_EQ(saveAs(), QString::fromUtf8(c.expected)) << c.name;
    }
    // The last case leaves Qt's texts in Chinese, and reset() does not change that, so English is
    // put back for the tests that follow.
    applyQtTranslations(1033);
}

TEST_F(LanguageFixture, MissingKeyKeepsThePreviousLanguagesText) {
    addLanguage(QStringLiteral("a"), 1033, {"SBtnOk=OK", "SBtnCancel=Cancel"});
    // Has no SBtnCancel, so after the switch the English text of that button has to stay instead
    // of falling back to the built-in Chinese.
    addLanguage(QStringLiteral("b"), 1031, {"SBtnOk=Gut"});
    listLanguages();
    manager().selectStartLanguage(1033);
    EXPECT_EQ(resText("SBtnCancel"), QStringLiteral("Cancel"));
    ASSERT_TRUE(manager().setCurrentIndex(manager().indexOfLanguage(1031)));
    EXPECT_EQ(resText("SBtnOk"), QStringLiteral("Gut"));
    EXPECT_EQ(resText("SBtnCancel"), QStringLiteral("Cancel"));
    // The prompt buttons draw on the same texts and therefore change with them.
    EXPECT_EQ(promptButtonText(PromptButton::Ok), QStringLiteral("Gut"));
    // Only two languages are listed, so index 7 is out of range. The call answers false and leaves
    // the current language as it was.
    EXPECT_FALSE(manager().setCurrentIndex(7));
    EXPECT_EQ(manager().currentLanguageId(), 1031);
}

TEST_F(LanguageFixture, EditionReplacementsApplyToTranslationsOnly) {
    addLanguage(QStringLiteral("a"), 1033, {"SAppCaption=Acme Wall Console"});
    listLanguages();
    // Set before the language is chosen. The first pair turns Acme into Zenith; the second leaves
    // Wall alone, because the search is case-sensitive.
    manager().setModifyStrings({QStringLiteral("Acme=Zenith"), QStringLiteral("wall=x")});
    manager().selectStartLanguage(1033);
    EXPECT_EQ(resText("SAppCaption"), QStringLiteral("Zenith Wall Console"));
    // The language file has no entry for this name, so the built-in text appears.
    EXPECT_EQ(resText("SQuitConfirm"), QStringLiteral("您确定要关闭程序吗？"));
}

TEST_F(LanguageFixture, LaterRegisteredListsAreTranslatedToo) {
    addLanguage(QStringLiteral("en"), 1033, {"KmErrMsg1=Box offline"});
    listLanguages();
    manager().selectStartLanguage(1033);
    static constexpr RegisteredText kTool[] = {{"KmErrMsg1", u"设备离线"}, {"KmErrMsg2", u"超时"}};
    // The language was applied before this list existed. Its translation must be found at
    // registration, or KmErrMsg1 would show the built-in text until the next switch; KmErrMsg2 has
    // no entry and keeps its own.
    registerLanguageTexts(kTool);
    EXPECT_EQ(resText("KmErrMsg1"), QStringLiteral("Box offline"));
    EXPECT_EQ(resText("KmErrMsg2"), QStringLiteral("超时"));
}

// Before a language is applied (a console that has not read its data root, or cannot) a text
// table speaks the built-in language the console chose at its start; an applied language
// decides from then on, and a reset goes back to the built-in one.
TEST_F(LanguageFixture, TableTextsSpeakTheBuiltInLanguageUntilALanguageIsApplied) {
    // A row holds the name, the Chinese text and the English one. A null English text means the
    // Chinese is shown in its place.
    static constexpr TranslatedText kTable[] = {
        {"STestBuiltInA", u"数据目录不存在", "The data folder does not exist"},
        {"STestBuiltInB", u"没有英文", nullptr},
    };
    // Shared by all calls of the lambda below, so the table is registered once per process however
    // often a text is asked for. It is static so that a repeated run of the test does not register
    // it again.
    static std::once_flag registered;
    auto text = [](const char* name) { return tableText(kTable, registered, name); };
    // Puts the built-in language back to Chinese when the test body is left. The fixture's reset()
    // does not do this, and later tests expect Chinese built-in texts.
    struct Chinese {
        ~Chinese() { setBuiltInTextLanguage(2052); }
    } chineseAfterwards;
    EXPECT_EQ(text("STestBuiltInA"), QStringLiteral("数据目录不存在"));
    setBuiltInTextLanguage(1033);
    EXPECT_EQ(text("STestBuiltInA"), QStringLiteral("The data folder does not exist"));
    EXPECT_EQ(text("STestBuiltInB"), QStringLiteral("没有英文"));
    // Only Chinese and English are built in. 1028 is neither of the two ids used for them, and it
    // gets the Chinese text.
    setBuiltInTextLanguage(1028);
    EXPECT_EQ(text("STestBuiltInA"), QStringLiteral("数据目录不存在"));

    // English is made the built-in language before a Chinese file is applied, so the next check
    // can tell which of the two decides.
    setBuiltInTextLanguage(1033);
    addLanguage(QStringLiteral("zh"), 2052, {"STestBuiltInA=数据目录没有"});
    listLanguages();
    manager().selectStartLanguage(2052);
    EXPECT_EQ(text("STestBuiltInA"), QStringLiteral("数据目录没有"));
    // Takes away the applied language but not the choice of built-in language, so English appears
    // and not Chinese.
    resourceTexts().reset();
    EXPECT_EQ(text("STestBuiltInA"), QStringLiteral("The data folder does not exist"));
}

// A box's caption and buttons speak the language of its text: before any language file was
// read (a start refused for its data root) the built-in language of the start, not Chinese
// around an English text.
TEST_F(LanguageFixture, BoxCaptionsAndButtonsFollowTheBuiltInLanguageUntilALanguageIsApplied) {
    // As in the test above: restores Chinese at the end, also if an assertion leaves the test
    // early.
    struct Chinese {
        ~Chinese() { setBuiltInTextLanguage(2052); }
    } chineseAfterwards;
    // Collects four captions and the buttons anew at each call, so the same check can run after
    // each change of language.
    auto words = [] {
        QStringList out;
        for (PromptKind k : {PromptKind::Error, PromptKind::Warning, PromptKind::Information,
                             PromptKind::Question})
            out << promptCaption(k);
        // The button values are single bits, so doubling walks from Ok to Abort one button at a
        // time. A button whose bit lies above Abort would not be visited.
        for (int b = int(PromptButton::Ok); b <= int(PromptButton::Abort); b <<= 1)
            out << promptButtonText(PromptButton(b));
        return out;
    };
    // Looks for at least one character from the main block of Chinese ideographs, U+4E00 to
    // U+9FFF. Letters beside it, such as a shortcut key in brackets, do not matter.
    auto hasHan = [](const QString& t) {
        return std::any_of(t.begin(), t.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
    };
    setBuiltInTextLanguage(1033);
    for (const QString& w : words())
        EXPECT_TRUE(!w.isEmpty() && !hasHan(w)) << w.toStdString();
    setBuiltInTextLanguage(2052);
    for (const QString& w : words())
        EXPECT_TRUE(hasHan(w)) << w.toStdString();
    // A language read decides, whatever the built-in language.
    setBuiltInTextLanguage(1033);
    // Only these two names are in the file, so only these two are checked; the rest would have no
    // entry to show.
    addLanguage(QStringLiteral("zh"), 2052, {"SCnError=错误", "SBtnOk=确定"});
    listLanguages();
    manager().selectStartLanguage(2052);
    EXPECT_EQ(promptCaption(PromptKind::Error), QStringLiteral("错误"));
    EXPECT_EQ(promptButtonText(PromptButton::Ok), QStringLiteral("确定"));
}

// A tool that opens no window. It counts how often it is asked to open and returns an answer the
// test can change, so the test can see that showKBMain() reaches it and passes its result on.
class FakeExtenderTool final : public ExtenderTool {
public:
    // Static, because constNames() hands out a view of this array and not a copy.
    static constexpr RegisteredText kTexts[] = {{"sAliasNULL", u"tool text 1"},
                                                {"KmErrMsg3", u"tool text 2"}};
    std::span<const RegisteredText> constNames() const override { return kTexts; }
    bool showMain(QWidget*) override {
        ++opened;
        return answer;
    }
    int opened = 0;
    bool answer = true;
};

TEST_F(LanguageFixture, ExtenderToolTextsJoinWhenTheToolIsInstalled) {
    addLanguage(QStringLiteral("en"), 1033, {"sAliasNULL=No alias", "SCnWarning=Warning"});
    listLanguages();
    manager().selectStartLanguage(1033);
    // With no tool set, the call must simply answer false.
    EXPECT_FALSE(showKBMain());  // no tool in this build

    // The test keeps its own share of the tool, so it can change the answer and read the counter
    // after handing it over.
    auto tool = std::make_shared<FakeExtenderTool>();
    // Installed after the language was applied: sAliasNULL has an entry in the file and appears in
    // English, KmErrMsg3 has none and shows the tool's own text.
    setExtenderTool(tool);
    EXPECT_EQ(resText("sAliasNULL"), QStringLiteral("No alias"));
    EXPECT_EQ(resText("KmErrMsg3"), QStringLiteral("tool text 2"));
    EXPECT_EQ(resText("SCnWarning"), QStringLiteral("Warning"));
    // Stops the test on a wrong size before front() and back() are used, which need a list that is
    // not empty.
    ASSERT_EQ(kbPackConstNames().size(), 16u);
    EXPECT_STREQ(kbPackConstNames().front().name, "SCnInformation");
    EXPECT_STREQ(kbPackConstNames().back().name, "sdxNavBarOffice11ShowFewerButtons");

    EXPECT_TRUE(showKBMain());
    tool->answer = false;
    EXPECT_FALSE(showKBMain());
    EXPECT_EQ(tool->opened, 2);
    // Removes the tool from the shared slot, which reset() leaves alone; otherwise later tests
    // would find it installed.
    setExtenderTool(nullptr);
    EXPECT_FALSE(showKBMain());
}

TEST_F(LanguageFixture, VersionTextFromTheVersionFile) {
    // A missing file and an empty one differ: the first keeps the version set before, the second
    // makes it empty. Blanks and line ends are trimmed from both ends of the whole text only, so a
    // line break between two lines is kept.
    const struct {
        std::optional<QByteArray> file;
        QString version;
    } cases[] = {
        {std::nullopt, QStringLiteral("5.00")},
        {QByteArray(" 5.12 \r\n\r\n"), QStringLiteral("5.12")},
        {QByteArray("\t6.01\r\nbuild 7\r\n"), QStringLiteral("6.01\r\nbuild 7")},
        {QByteArray(""), QString()},
    };
    for (const auto& c : cases) {
        test::TempDataRoot fresh;
        if (c.file)
            fresh.write(QStringLiteral("Config/Version.ver"), *c.file);
        setAppVersion(QStringLiteral("5.00"));  // the start value; other tests change it
        loadAppVersion();
        EXPECT_EQ(appVersion(), c.version);
    }
}

TEST(ResourceTextsTable, ListsAreRegisteredInOrderWithBuiltInTexts) {
    // Device texts first, then the console's own, then the component pack's.
    const qsizetype device = qsizetype(deviceConstNames().size());
    const qsizetype own = qsizetype(constNames().size());
    const qsizetype pack = qsizetype(packConstNames().size());
    const QStringList names = resourceTexts().names();
    // Stops early if the joined list is too short, since the names are then read by index.
    ASSERT_GE(names.size(), device + own + pack);  // other tests may have registered more
    EXPECT_EQ(names.first(), QStringLiteral("DevType100"));
    EXPECT_EQ(names[device], QStringLiteral("sGB2818_caption"));
    EXPECT_EQ(names[device + own], QStringLiteral("SCnInformation"));
    EXPECT_EQ(names[device + own + 20], QStringLiteral("cxSDateError"));
    EXPECT_EQ(resourceTexts().builtin(QStringLiteral("SBtnTryAgain")), QStringLiteral("重试(&T)"));
    EXPECT_EQ(resText("SLog_WindowCreate"), QStringLiteral("开窗"));
    // A name whose text its feature owns falls back to the feature's text.
    EXPECT_EQ(resText("SConnRetry", QStringLiteral("fallback")), QStringLiteral("fallback"));
    EXPECT_EQ(resText("NotRegistered", QStringLiteral("fb")), QStringLiteral("fb"));
}

// A small translatable form.
class FrmSample : public CnTranslateForm {
public:
    // Builds one control for each way a caption is handled: a label, a button too narrow for its
    // text, one with room to spare, a menu action and a tab. Object names matter, as they form the
    // middle part of a language key, for example TFrmSample.Label1.Caption.
    explicit FrmSample(QWidget* parent = nullptr) : CnTranslateForm(parent) {
        setWindowTitle(QStringLiteral("样例"));
        label = new QLabel(QStringLiteral("用户名:"), this);
        label->setObjectName(QStringLiteral("Label1"));
        wide = new QPushButton(QStringLiteral("一个很长很长很长很长很长的按钮标题"), this);
        wide->setObjectName(QStringLiteral("btnWide"));
        // 40 pixels are too few for this long caption, which is what makes the form show it as a
        // hint. The other button has 200 for two letters.
        wide->setFixedWidth(40);
        fits = new QPushButton(QStringLiteral("OK"), this);
        fits->setObjectName(QStringLiteral("btnFits"));
        fits->setFixedWidth(200);
        auto* menu = new QMenu(this);
        action = menu->addAction(QStringLiteral("导出当前页"));
        action->setObjectName(QStringLiteral("miExport"));
        tabs = new QTabWidget(this);
        auto* page = new QWidget;
        // A tab has no object name of its own, so its caption is looked up by the name of its
        // page.
        page->setObjectName(QStringLiteral("tsGeneral"));
        tabs->addTab(page, QStringLiteral("常规"));
        QFont f = font();
        f.setPointSize(9);
        setFont(f);
        // Comes last, when the controls, their names and the font are in place. A control added
        // after it would not be there for the form's first translation.
        formCreated();
    }
    // The first part of this form's keys in a language file. It is fixed text, so it does not
    // follow a renaming of the C++ class.
    QString translationName() const override { return QStringLiteral("TFrmSample"); }
    QLabel* label;
    QPushButton* wide;
    QPushButton* fits;
    QAction* action;
    QTabWidget* tabs;
};

TEST_F(LanguageFixture, OpenFormsFollowTheLanguageSwitch) {
    addLanguage(QStringLiteral("en"), 1033,
                {"TFrmSample.Caption=Sample",
                 "TFrmSample.Label1.Caption=User name:", "TFrmSample.miExport.Caption=Export page",
                 "TFrmSample.tsGeneral.Caption=General"});
    // German has only the label. The other texts must stay English after the switch, which shows
    // that a missing key changes nothing.
    addLanguage(QStringLiteral("de"), 1031, {"TFrmSample.Label1.Caption=Benutzer:"});
    listLanguages();
    manager().selectStartLanguage(1033);

    FrmSample form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Sample"));
    EXPECT_EQ(form.label->text(), QStringLiteral("User name:"));
    EXPECT_EQ(form.action->text(), QStringLiteral("Export page"));
    EXPECT_EQ(form.tabs->tabText(0), QStringLiteral("General"));
    // Creates and destroys a form before the switch. The switch must not reach the dead one; the
    // pointer turns null by itself once the form is deleted.
    QPointer<FrmSample> gone(new FrmSample);
    delete gone.data();

    ASSERT_TRUE(manager().setCurrentIndex(manager().indexOfLanguage(1031)));
    EXPECT_EQ(form.label->text(), QStringLiteral("Benutzer:"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Sample"));  // no key: keeps its text
    EXPECT_EQ(form.action->text(), QStringLiteral("Export page"));
}

// Controls without a name key: unnamed ones, a named one its language has no key for.
class FrmPlain : public CnTranslateForm {
public:
    // The controls have no object name except the label called Label1, for which the tests provide
    // no key. Both kinds are then looked up by their own Chinese text.
    FrmPlain() {
        setWindowTitle(QStringLiteral("样例"));
        auto* layout = new QVBoxLayout(this);
        caption = new QLabel(QStringLiteral("名称:"), this);
        status = new QLabel(QStringLiteral("未连接"), this);
        user = new QLabel(QStringLiteral("用户名:"), this);
        user->setObjectName(QStringLiteral("Label1"));
        kinds = new QComboBox(this);
        kinds->addItems({QStringLiteral("全部"), QStringLiteral("窗口")});
        list = new QTreeWidget(this);
        list->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("ID")});
        // Belongs to the form but to no menu, so it can be found as a child of the form only.
        remove = new QAction(QStringLiteral("删除"), this);
        for (QWidget* w : std::initializer_list<QWidget*>{caption, status, user, kinds, list})
            layout->addWidget(w);
        formCreated();
    }
    QString translationName() const override { return QStringLiteral("TFrmPlain"); }
    QLabel* caption;
    QLabel* status;
    QLabel* user;
    QComboBox* kinds;
    QTreeWidget* list;
    QAction* remove;
};

TEST_F(LanguageFixture, ControlsWithoutANameKeyFollowTheLanguageByTheirOwnText) {
    // The two lists match by position. 已连接 is included although the form does not show it at
    // first, while the 未连接 it does show is left out.
    const QStringList texts = {"名称:", "全部", "窗口", "名称", "删除", "用户名:", "已连接"};
    const QStringList english = {"Name:", "All", "Window", "Name", "Delete", "User:", "Connected"};
    QStringList en{"TFrmPlain.Caption=Sample"}, zh{"TFrmPlain.Caption=样例"};
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // The Chinese text itself is the key. The second file maps each text to itself, which
        // gives the way back from English.
        en << texts[i] + u'=' + english[i];
        zh << texts[i] + u'=' + texts[i];
    }
    addLanguage(QStringLiteral("en"), 1033, en);
    addLanguage(QStringLiteral("zh"), 2052, zh);
    listLanguages();
    manager().selectStartLanguage(1033);
    FrmPlain form;
    // Reads the controls at the time of the call, so the same list serves before and after a
    // switch.
    const auto shown = [&form] {
        return QStringList{form.windowTitle(),        form.caption->text(),
                           form.kinds->itemText(0),   form.kinds->itemText(1),
                           form.list->headerItem()->text(0), form.remove->text(),
                           form.user->text(),         form.status->text()};
    };
    // The last text stays Chinese because the file has no entry for 未连接.
    EXPECT_EQ(shown(), (QStringList{"Sample", "Name:", "All", "Window", "Name", "Delete", "User:", "未连接"}));
    // A text the form's code shows later is looked up by itself from then on.
    form.status->setText(QStringLiteral("已连接"));
    ASSERT_TRUE(manager().setCurrentIndex(manager().indexOfLanguage(2052)));
    EXPECT_EQ(shown(), (QStringList{"样例", "名称:", "全部", "窗口", "名称", "删除", "用户名:", "已连接"}));
    ASSERT_TRUE(manager().setCurrentIndex(manager().indexOfLanguage(1033)));
    // The text set by code in between has replaced the one the form started with. Had the form
    // gone on using the text remembered at its creation, 未连接 would have come back here.
    EXPECT_EQ(form.status->text(), QStringLiteral("Connected"));
    EXPECT_EQ(form.caption->text(), QStringLiteral("Name:"));
}

// A list of thousands of items (page numbers, names from data) translates the items it owns
// and keeps what it remembers of them in a few properties, not two an item (an object finds
// its dynamic properties one by one: a pass over such a list would grow with its square). A
// list over a model the form's code set is that code's.
TEST_F(LanguageFixture, LongListsKeepTheirItemsInAFewProperties) {
    addLanguage(QStringLiteral("en"), 1033, {"窗口=Window", "第二页=Page two"});
    addLanguage(QStringLiteral("zh"), 2052, {"窗口=窗口", "第二页=第二页"});
    listLanguages();
    manager().selectStartLanguage(1033);
    constexpr int kItems = 5000;
    FrmPlain form;
    QStringList numbers;
    for (int i = 1; i <= kItems; ++i)
        numbers << QString::number(i);
    // Swaps the two original items for the numbers 1 to 5000 after the form was created, so what
    // was remembered about the old items must not be applied to the new ones.
    form.kinds->clear();
    form.kinds->addItems(numbers);
    // Index 4998 is the item before the last. It held 4999 and becomes the only item of this list
    // with an entry in the files.
    form.kinds->setItemText(kItems - 2, QStringLiteral("窗口"));
    auto* modelled = new QComboBox(&form);
    // The extra item at index 5000 does have a translation in the English file. That it stays
    // Chinese therefore shows the list was left alone, not that a key was lacking.
    modelled->setModel(new QStringListModel(numbers + QStringList{QStringLiteral("第二页")}, modelled));
    // Counted after the form's first translation and before the switches, so only what the
    // switches add is measured.
    const int before = int(form.kinds->dynamicPropertyNames().size());
    for (int language : {2052, 1033, 2052, 1033}) {
        ASSERT_TRUE(manager().setCurrentIndex(manager().indexOfLanguage(language)));
        EXPECT_EQ(form.kinds->itemText(kItems - 2),
                  language == 1033 ? QStringLiteral("Window") : QStringLiteral("窗口"));
        EXPECT_EQ(form.kinds->itemText(kItems - 1), QString::number(kItems));
        // The same limit of two holds after each of the four switches, so repeated switching does
        // not pile up properties either.
        EXPECT_LE(form.kinds->dynamicPropertyNames().size(), before + 2) << language;
        EXPECT_EQ(modelled->itemText(kItems), QStringLiteral("第二页"));
        EXPECT_TRUE(modelled->dynamicPropertyNames().isEmpty());
    }
}

TEST_F(LanguageFixture, WithoutLanguagesFormsKeepBuiltInTexts) {
    // The fixture has just emptied the list of languages, so creating a form must leave the texts
    // set by its constructor.
    FrmSample form;
    EXPECT_EQ(form.label->text(), QStringLiteral("用户名:"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("样例"));
}

TEST_F(LanguageFixture, FontFollowsTheScreenAndStaysOnRepeatedShows) {
    // Has to be set before the form is created. 9 points at 120 dpi give 9 * 120 / 96 = 11.25,
    // rounded to 11, while the designed size stays 9.
    setScreenDPIOverride(120);
    FrmSample form;
    EXPECT_EQ(form.designedFontSize(), 9);
    EXPECT_EQ(form.font().pointSize(), 11);
    // Scaling the current size again at each show would turn 11 into 13.75 and go on growing; the
    // size must depend on the designed one.
    for (int i = 0; i < 3; ++i) {
        form.show();
        form.hide();
    }
    EXPECT_EQ(form.font().pointSize(), 11);
    setScreenDPIOverride(0);
    FrmSample plain;
    EXPECT_EQ(plain.font().pointSize(), 9);
    EXPECT_EQ(CnTranslateForm::scaledFontSize(9, 96), 9);
    EXPECT_EQ(CnTranslateForm::scaledFontSize(10, 120), 12);  // 12.5 goes to the even 12
}

TEST_F(LanguageFixture, TextsThatDoNotFitBecomeHints) {
    FrmSample form;
    // The hint carries the full caption, so the operator can still read what the button cuts off.
    EXPECT_EQ(form.wide->toolTip(), form.wide->text());
    EXPECT_TRUE(form.fits->toolTip().isEmpty());
}

TEST_F(LanguageFixture, PopupParentIsTheMainWindowUnlessAModalDialogIsOpen) {
    // Declared before the form on purpose: locals are destroyed in reverse order, so the form
    // leaves its parent first. The other way round, the main window would delete an object that
    // lives on the stack.
    QMainWindow main;
    main.show();
    FrmSample first;
    EXPECT_EQ(first.parentWidget(), &main);
    // Having a parent would normally embed a widget; the form must remain a window of its own.
    EXPECT_TRUE(first.isWindow());
    QDialog modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    // Makes sure Qt really regards the dialog as modal. If not, the check on the second form would
    // say nothing about that case.
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);
    FrmSample second;
    EXPECT_EQ(second.parentWidget(), nullptr);
    modal.hide();
}

TEST_F(LanguageFixture, InfoBoxShowsItsText) {
    ShowInfoDlg dlg;
    dlg.setText(QStringLiteral("line 1\nline 2"));
    EXPECT_EQ(dlg.text(), QStringLiteral("line 1\nline 2"));
    EXPECT_TRUE(dlg.cxMemo1->isReadOnly());
    // The box is not shown or run here; clicking the button alone has to close it as accepted.
    dlg.btnOk->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace vx
