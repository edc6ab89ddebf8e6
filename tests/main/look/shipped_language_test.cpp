// The language files shipped with the console hold every text it shows: a registered text or
// a caption without an entry in the English file would show Chinese in an English console,
// and without one in the Chinese file a switch back from English would keep the English text.
#include "main/look/console_texts.h"

#include "foundation/lang/language_file.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/form_translation.h"
#include "main/look/shipped_files.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace vx;

namespace {

// Fails naming every text a shipped file lacks, so whoever added it knows what to write.
void expectEveryText(const std::vector<TextEntry>& entries, const char* what) {
    for (const test::ShippedLanguage& s : test::shippedLanguages()) {
        const QStringList missing = missingTexts(entries, s.file);
        EXPECT_TRUE(missing.isEmpty())
            << "lang/" << s.folder << "/Veltrix.txt lacks " << missing.size() << " of the " << what
            << "; add a line \"<key>=<" << s.folder << " text>\" for each:\n  "
            << missing.join(QStringLiteral("\n  ")).toStdString();
    }
}

TEST(ShippedLanguages, HoldEveryRegisteredTextAndMainWindowCaption) {
    const std::vector<TextEntry> entries = consoleTextEntries();
    ASSERT_FALSE(entries.empty());
    expectEveryText(entries, "registered texts and main-window captions");
}

// A language file breaks a line with "<BR>"; a "\r" or "\n" written where the built-in text
// breaks its line would show as those two characters.
TEST(ShippedLanguages, BreakLinesWhereTheBuiltInTextsDo) {
    std::vector<TextEntry> entries = consoleTextEntries();
    ResourceTexts& texts = resourceTexts();
    for (const QString& name : texts.names())  // also the texts that need no translation
        entries.push_back({name, texts.builtin(name)});
    static const QRegularExpression kControl(QStringLiteral("[\\x00-\\x1F]"));
    static const QRegularExpression kEscape(QStringLiteral(R"(\\[rnt])"));
    int withBreaks = 0;
    for (const test::ShippedLanguage& s : test::shippedLanguages()) {
        QStringList escaped;
        QSet<QString> seen;
        for (const TextEntry& e : entries) {
            if (!e.chinese.contains(kControl) || seen.contains(e.key.toLower()))
                continue;
            seen.insert(e.key.toLower());
            ++withBreaks;
            const QString value = s.file.value(e.key);
            if (value.contains(kEscape))
                escaped << e.key + u'=' + value;
        }
        EXPECT_TRUE(escaped.isEmpty())
            << "lang/" << s.folder
            << "/Veltrix.txt writes a line break as a backslash; write <BR>:\n  "
            << escaped.join(QStringLiteral("\n  ")).toStdString();
    }
    EXPECT_GT(withBreaks, 0);
}

TEST(ShippedLanguages, ChineseHoldsEveryKeyEnglishTranslates) {
    // A key only English has keeps its English text after a switch back to Chinese.
    const std::vector<test::ShippedLanguage> files = test::shippedLanguages();
    ASSERT_EQ(files.size(), 2u);
    QFile f(QStringLiteral(VX_SHIPPED_LANG_DIR "/English/Veltrix.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList missing;
    for (const QString& line : decodeLanguageText(f.readAll()).split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        const QString key = line.left(eq);
        if (eq > 0 && !key.startsWith(u'!') && !files[1].file.contains(key))
            missing << key;
    }
    EXPECT_TRUE(missing.isEmpty()) << "lang/Chinese/Veltrix.txt lacks these keys of the English file:\n  "
                                   << missing.join(QStringLiteral("\n  ")).toStdString();
}

// A list entry (a combo box's items, a tree's columns) is read item by item by its position:
// a language that reads more or fewer items than the Chinese entry shows the wrong choice
// for an index ("Three" for one week).
TEST(ShippedLanguages, ListEntriesReadAsManyItemsAsTheChineseOnes) {
    const std::vector<test::ShippedLanguage> files = test::shippedLanguages();
    ASSERT_EQ(files.size(), 2u);
    const LanguageFile& chinese = files[1].file;
    int lists = 0;
    for (const test::ShippedLanguage& s : files) {
        for (const QString& key : s.file.keys()) {
            if (!key.endsWith(QStringLiteral(".items")) && !key.endsWith(QStringLiteral(".columns")))
                continue;
            ++lists;
            const QStringList items = listEntryItems(s.file.value(key));
            const QStringList ours = listEntryItems(chinese.value(key));
            EXPECT_EQ(items.size(), ours.size())
                << "lang/" << s.folder << "/Veltrix.txt " << key.toStdString() << " reads as "
                << items.join(QStringLiteral(" | ")).toStdString() << " against "
                << ours.join(QStringLiteral(" | ")).toStdString();
            EXPECT_FALSE(items.contains(QString()))
                << "lang/" << s.folder << "/Veltrix.txt " << key.toStdString() << " has an empty item";
        }
    }
    EXPECT_GT(lists, 0);
}

}  // namespace
