/*
 * Covers the ini store in memory and on disk: parsing, typed reads, edits, rendering, encodings
 * and files that are refused. Most tests build an IniFile by writes or setText, then compare its
 * lookups or its rendered text, often after reading that text into a second IniFile. Section and
 * key names compare without case while keeping the spelling they were first given. The longest
 * test edits one starting content in many ways, to show that the lookup indexes follow entries
 * that move.
 */
#include "foundation/ini/ini_file.h"
#include "foundation/app/refused_files.h"
#include "foundation/text/gbk_codec.h"

#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include <functional>
#include <optional>

using namespace vx;

TEST(IniFile, ParsesWindowsIniText) {
    IniFile ini;
    ini.setText(
        QStringLiteral("stray=1\r\n[CtlSet]\r\n ComPort = COM3 \r\n;comment=1\r\n"
                       "BaundRate=115200\r\n\r\n[InputSrc\\0\\2]\r\nName=通道\r\n"
                       "flag\r\n[ctlset]\r\nExtra=x\r\n"));
    // The later [ctlset] adds no entry of its own, and the first spelling stays. The "stray" line
    // stands before any header and so belongs to no section.
    EXPECT_EQ(ini.sections(), QStringList({"CtlSet", "InputSrc\\0\\2"}));
    EXPECT_EQ(ini.readString("CTLSET", "comport"), "COM3");
    EXPECT_EQ(ini.readInteger("CtlSet", "BaundRate", 0), 115200);
    EXPECT_FALSE(ini.valueExists("CtlSet", ";comment"));
    EXPECT_EQ(ini.readString("CtlSet", "Extra"), "x");  // a repeated section merges
    EXPECT_EQ(ini.readString("inputsrc\\0\\2", "name"), QStringLiteral("通道"));
    // A line without "=" is listed among the keys too.
    EXPECT_EQ(ini.keys("InputSrc\\0\\2"), QStringList({"Name", "flag"}));
    EXPECT_FALSE(ini.sectionExists("stray"));

    // A lone CR or LF ends a line as CR LF does.
    ini.setText(QStringLiteral("[A]\rk1=1\nk2=2\r\n\r[B]\rk3=3"));
    // setText replaces what was there, so CtlSet is gone.
    EXPECT_EQ(ini.sections(), QStringList({"A", "B"}));
    EXPECT_EQ(ini.keys("A"), QStringList({"k1", "k2"}));
    EXPECT_EQ(ini.readString("B", "k3"), "3");
}

TEST(IniFile, TypedReadsTakeNumberTexts) {
    IniFile ini;
    ini.setText("[S]\nHex=$1F\nBad=abc\nTrue=5\nZero=0\nF=2.5\nEmpty=\n");
    struct Case {
        const char* key;
        int def;
        int expected;
    };
    // "$" marks a hexadecimal number as in Delphi: $1F is 31. An empty or unreadable value gives
    // the default, just as a missing key does.
    for (const Case& c : {Case{"Hex", 0, 31}, Case{"Bad", 7, 7}, Case{"Missing", 9, 9},
                          Case{"Empty", 3, 3}, Case{"True", 0, 5}}) {
        EXPECT_EQ(ini.readInteger("S", c.key, c.def), c.expected) << c.key;
    }
    // Booleans go by number: 5 is true and 0 false, while the text "abc" falls back to the
    // default.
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
    // B stays first because it was written first; "flag" joins it there although A came in
    // between. Each section ends with an empty line, and true is stored as 1.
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
    // CR and LF each become a space, hence two in a row. Written unchanged, the value would read
    // back as a second section Other with its own key x.
    EXPECT_EQ(back.readString("S", "Name"), "evil  [Other]  x=1");
}

TEST(IniFile, BytesAreGbkAndSignaturesAreHonoured) {
    IniFile ini;
    ini.writeString("S", "Name", QStringLiteral("拼接"));
    // Written as GBK without a signature; the signatures below matter only for reading.
    EXPECT_EQ(ini.bytes(), QByteArray("[S]\r\nName=") + gbk::encode(QStringLiteral("拼接")) +
                               QByteArray("\r\n\r\n"));
    IniFile utf8;
    // The three signature bytes make the reader take the rest as UTF-8 instead of GBK, and they
    // must not end up in the first section name.
    utf8.setBytes(QByteArray("\xEF\xBB\xBF[S]\r\nName=") + QStringLiteral("拼接").toUtf8());
    EXPECT_EQ(utf8.readString("S", "Name"), QStringLiteral("拼接"));
    IniFile utf16;
    const QString t = QStringLiteral("[S]\r\nName=拼接\r\n");
    // FF FE announces little-endian UTF-16. utf16() gives units in the byte order of the machine,
    // so the bytes agree with the signature on little-endian hosts. size() counts units, two bytes
    // each.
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
    // back still holds the values of the load before; a failed load must leave it empty rather
    // than with old settings.
    EXPECT_FALSE(back.load(root.file("missing.ini")));
    EXPECT_TRUE(back.isEmpty());
}

// A plain settings file that holds junk (binary bytes) is damaged: it is not read, it is set
// aside whole and told; text files of every encoding the reader takes, and an empty file of no
// settings, are read.
TEST(IniFile, JunkInAPlainFilesPlaceIsSetAsideAndTold) {
    const struct {
        const char* what;
        // Binary cases pass their length, because a plain char pointer would end at the first zero
        // byte.
        QByteArray bytes;
        bool read;
    } cases[] = {
        {"junk", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false},
        {"a section then binary bytes", QByteArray("[S]\r\nk=v\r\n\x01\x02", 13), false},
        {"text", QByteArray("[S]\r\nk=v\r\n"), true},
        {"UTF-16 text", QByteArray("\xFF\xFE[\0S\0]\0\r\0\n\0", 12), true},
        {"empty", QByteArray(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDataRoot root;
        root.write("Ravoz.ini", c.bytes);
        // The notices outlive a single case, so any left over are taken out first; what is pending
        // after the load then comes from this file alone.
        refusedFileNotices().takePending();
        IniFile ini;
        EXPECT_EQ(ini.load(root.file("Ravoz.ini")), c.read);
        const QList<RefusedFile> told = refusedFileNotices().takePending();
        if (c.read) {
            EXPECT_TRUE(told.isEmpty());
            continue;
        }
        EXPECT_TRUE(ini.isEmpty());
        ASSERT_EQ(told.size(), 1);
        // The file is moved, not copied: its old place is empty and the kept file has the same
        // bytes. keptAs is turned into a path relative to the root before it is read.
        EXPECT_FALSE(QFile::exists(root.file("Ravoz.ini")));
        EXPECT_EQ(root.read(QDir(root.path()).relativeFilePath(told.first().keptAs)), c.bytes);
    }
}

TEST(IniFile, SectionValuesAssignedWhole) {
    IniFile ini;
    // Spaces around key and value are trimmed and the empty line is dropped, while "c" stays
    // although it has no "=".
    ini.setSectionValues("L", {"a=1", " b = 2 ", "", "c"});
    EXPECT_EQ(ini.sectionValues("L"), QStringList({"a=1", "b=2", "c"}));
}

// Lookups go through indexes of section and key positions; every change that moves entries
// must leave them finding the right entry. "Big" has more entries than kKeyIndexMin, so its
// keys are indexed; "A" and "C" are searched in order.
TEST(IniFile, LookupsStayRightWhenEntriesMove) {
    // Big gets 23 lines: k0 to k19, one line without "=", and one key twice in different case. It
    // stands between A and C, so erasing a section before C moves C up.
    const auto base = [] {
        IniFile ini;
        ini.writeString("A", "x", "1");
        QStringList big;
        for (int i = 0; i < 20; ++i)
            big << QStringLiteral("k%1=v%1").arg(i);
        big << "flag"
            << "dup=first"
            << "DUP=second";
        ini.setSectionValues("Big", big);
        ini.writeString("C", "y", "3");
        return ini;
    };
    struct Expect {
        const char* section;
        const char* key;
        std::optional<QString> value;  // nullopt: missing
    };
    struct Case {
        const char* what;
        // Runs on a fresh base() for each case, so the changes do not build on one another.
        std::function<void(IniFile&)> change;
        QStringList sections;
        std::vector<Expect> expect;
    };
    const Case cases[] = {
        {"first section erased",
         [](IniFile& ini) { ini.eraseSection("a"); },
         {"Big", "C"},
         {{"A", "x", std::nullopt}, {"big", "K7", "v7"}, {"c", "Y", "3"}}},
        {"middle section erased and added again at the end",
         [](IniFile& ini) {
             // Erasing shifts C into the place of Big. The write then makes a new section at the
             // end under the new spelling "big", with none of the old keys.
             ini.eraseSection("BIG");
             ini.writeString("big", "k1", "new");
         },
         {"A", "C", "big"},
         {{"Big", "k1", "new"}, {"Big", "k2", std::nullopt}, {"C", "y", "3"}, {"A", "x", "1"}}},
        {"indexed key deleted: later keys move up",
         [](IniFile& ini) { ini.deleteKey("Big", "k3"); },
         {"A", "Big", "C"},
         {{"Big", "k3", std::nullopt}, {"Big", "k4", "v4"}, {"Big", "k19", "v19"}}},
        {"a duplicated key reads and writes its first entry",
         [](IniFile& ini) { ini.writeString("Big", "Dup", "changed"); },
         {"A", "Big", "C"},
         {{"Big", "dup", "changed"}}},
        {"deleting every copy of a duplicated key",
         [](IniFile& ini) {
             ini.deleteKey("Big", "dup");
             ini.writeString("Big", "dup", "again");
         },
         {"A", "Big", "C"},
         {{"Big", "DUP", "again"}, {"Big", "k0", "v0"}}},
        {"a line without '=' is no key; writing it adds one",
         [](IniFile& ini) { ini.writeString("Big", "FLAG", "1"); },
         {"A", "Big", "C"},
         {{"Big", "flag", "1"}}},
        {"section shrunk below the index size and grown again",
         [](IniFile& ini) {
             // Takes 18 of the 23 lines away, leaving k18, k19, flag and both dups, and then adds
             // 20 more. Positions remembered from before the shrinking would point at wrong lines.
             for (int i = 0; i < 18; ++i)
                 ini.deleteKey("Big", QStringLiteral("k%1").arg(i));
             for (int i = 0; i < 20; ++i)
                 ini.writeString("Big", QStringLiteral("n%1").arg(i), QString::number(i));
         },
         {"A", "Big", "C"},
         {{"Big", "k17", std::nullopt},
          {"Big", "k18", "v18"},
          {"Big", "N0", "0"},
          {"Big", "n19", "19"},
          {"Big", "dup", "first"}}},
        {"section values assigned in another order",
         [](IniFile& ini) {
             // The new lines replace the old ones whole, so dup is gone. The order is reversed:
             // k0, once the first line, is now the last.
             QStringList lines;
             for (int i = 19; i >= 0; --i)
                 lines << QStringLiteral("k%1=w%1").arg(i);
             ini.setSectionValues("Big", lines);
         },
         {"A", "Big", "C"},
         {{"Big", "k0", "w0"}, {"Big", "k19", "w19"}, {"Big", "dup", std::nullopt}}},
        {"letters beyond ASCII compare without case, also outside the BMP",
         [](IniFile& ini) {
             // Each name is looked up in its other case. The last key, U+10400, is a surrogate
             // pair whose small form is U+10428, so folding unit by unit would miss it.
             ini.writeString(QStringLiteral("ÄRGER"), QStringLiteral("ΣΟΦΊΑ"), "greek");
             for (int i = 0; i < 15; ++i)
                 ini.writeString("Big", QStringLiteral("Straße%1").arg(i), QString::number(i));
             ini.writeString("Big", QStringLiteral("\U00010400"), "deseret");
         },
         {"A", "Big", "C", QStringLiteral("ÄRGER")},
         {{"ärger", "σοφία", "greek"},
          {"Big", "STRAßE14", "14"},
          {"Big", "\xF0\x90\x90\xA8", "deseret"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IniFile ini = base();
        c.change(ini);
        EXPECT_EQ(ini.sections(), c.sections);
        for (const Expect& e : c.expect) {
            // The names are char texts with UTF-8 bytes in them, so they are decoded explicitly;
            // read as Latin-1 the Greek and Deseret keys would not match.
            const QString section = QString::fromUtf8(e.section);
            const QString key = QString::fromUtf8(e.key);
            EXPECT_EQ(ini.valueExists(section, key), e.value.has_value()) << e.section << e.key;
            EXPECT_EQ(ini.readString(section, key, "<none>"), e.value.value_or("<none>"))
                << e.section << "/" << e.key;
        }
        // The text written back reads to the same lookups.
        IniFile back;
        // Parsing builds the entries anew from the text, so this also fails if text() wrote moved
        // lines in a wrong place or order.
        back.setText(ini.text());
        for (const Expect& e : c.expect) {
            EXPECT_EQ(
                back.readString(QString::fromUtf8(e.section), QString::fromUtf8(e.key), "<none>"),
                e.value.value_or("<none>"))
                << "read back " << e.section << "/" << e.key;
        }
    }
}

// An index by hash finds a name only if names that compare equal also hash alike. Greek has two
// small sigmas: "ΣΑΣ" and "σας" are equal without case although the last letter differs from a
// plain lower-casing of each letter.
TEST(IniFile, CaseInsensitiveHashAgreesWithCompare) {
    const std::pair<QString, QString> same[] = {
        {"ComPort", "COMPORT"},
        {QStringLiteral("Ärger"), QStringLiteral("äRGER")},
        {QStringLiteral("ΣΑΣ"), QStringLiteral("σας")},
        {QStringLiteral("\U00010400x"), QStringLiteral("\U00010428X")},
    };
    for (const auto& [a, b] : same) {
        // Confirms first that Qt itself takes the pair as equal; otherwise a difference in hashes
        // would prove nothing.
        ASSERT_EQ(a.compare(b, Qt::CaseInsensitive), 0) << a.toStdString();
        // Both sides use the same seed, here 7, since hashes can be compared only under one seed.
        EXPECT_EQ(caseInsensitiveHash(a, 7), caseInsensitiveHash(b, 7)) << a.toStdString();
    }
    // Unequal names may share a hash in general; this pair guards against a hash that ignores its
    // input.
    EXPECT_NE(caseInsensitiveHash(u"k1"), caseInsensitiveHash(u"k2"));
}
