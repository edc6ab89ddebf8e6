/*
 * Checks how ResolutionFiles combines one standard timing file with a user file per group when
 * timings are listed, found, saved, added or deleted. A test writes its ini texts into a temporary
 * data root, then calls open() and works through the reference it gets. Results are judged by
 * return values and filled-in objects, or by storedSections(), which closes the files and reads
 * the section names back from disk. That call ends the life of the reference, so it must come
 * after its last use.
 */
#include "foundation/settings/resolution.h"
#include "foundation/ini/encrypt_ini_file.h"

#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vx;

namespace {

// The porches, polarities and line rate are fixed, so two timings with the same size and rate
// share a section name such as 1920*1080@60 and differ just by pixel. Tests use that to tell a
// user copy (2100) from the standard one (2200).
Resulation timing(int w, int h, const char* vsync, int pixel = 2200) {
    Resulation r;
    r.deLength = w;
    r.deHeight = h;
    r.vsync = QString::fromLatin1(vsync);
    r.pixelreate = pixel;
    r.hActive = 44;
    r.hFrontPorch = 88;
    r.hPolarity = 1;
    r.lineRate = 1125;
    r.vActive = 5;
    r.vFrontPorch = 4;
    r.vPolarity = 1;
    return r;
}

// A section with every timing key, as the files hold them.
QByteArray section(const Resulation& r) {
    // QString::arg fills the lowest-numbered marker still left, so the calls must stay in the
    // order %1 to %12. The test-grid keys are left out, so they read back as defaults.
    return QStringLiteral(
               "[%1]\r\nPIXELREATE=%2\r\nHPOLARITY=%3\r\nHACTIVE=%4\r\nH_FrontPorch=%5\r\n"
               "DE_LENGTH=%6\r\nVSYNC=%7\r\nLINERATE=%8\r\nVPOLARITY=%9\r\nVACTIVE=%10\r\n"
               "V_FrontPorch=%11\r\nDE_HEIGHT=%12\r\n\r\n")
        .arg(r.sectionName())
        .arg(r.pixelreate)
        .arg(r.hPolarity)
        .arg(r.hActive)
        .arg(r.hFrontPorch)
        .arg(r.deLength)
        .arg(r.vsync)
        .arg(r.lineRate)
        .arg(r.vPolarity)
        .arg(r.vActive)
        .arg(r.vFrontPorch)
        .arg(r.deHeight)
        .toLatin1();
}

class ResolutionTest : public ::testing::Test {
protected:
    void writeStandard(const QByteArray& text) { root.write("Config/Resolution.ini.org", text); }
    void writeUser(int group, const QByteArray& text) {
        root.write(group == 0 ? QStringLiteral("Config/Resolution.ini")
                              : QStringLiteral("Config/Resolution%1.ini").arg(group),
                   text);
    }
    ResolutionFiles& open() {
        files = std::make_unique<ResolutionFiles>();
        return *files;
    }
    // The sections of a user file as stored on disk (after the files were closed).
    QStringList storedSections(const QString& relative) {
        files.reset();
        EncryptIniFile f(root.file(relative), false);
        return f.sections();
    }

    // Declared before files because members are destroyed in reverse order: the files object goes
    // first, while its data root still exists.
    test::TempDataRoot root;
    std::unique_ptr<ResolutionFiles> files;
};

// Without sections, the two standard 1920*1080 rates collapse into one name, giving two entries;
// with sections each rate counts, giving three. The sort key is width * 65535 + height, so
// 1280*1024 gets 83885824.
TEST_F(ResolutionTest, ListsNamesSortedByWidthThenHeight) {
    writeStandard(section(timing(1920, 1080, "60")) + section(timing(1920, 1080, "50")));
    writeUser(0, section(timing(1280, 1024, "60")));
    auto& f = open();

    std::vector<ResolutionListEntry> list;
    EXPECT_TRUE(f.getResolutionList(0, list, false));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, QStringLiteral("1280*1024"));
    EXPECT_EQ(list[0].order, 1280LL * 65535 + 1024);
    EXPECT_EQ(list[1].name, QStringLiteral("1920*1080"));

    std::vector<ResolutionListEntry> sections;
    EXPECT_TRUE(f.getResolutionList(0, sections, true));
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].name, QStringLiteral("1280*1024@60"));

    // Another group's user file is not consulted; names already listed are not repeated.
    std::vector<ResolutionListEntry> other{{QStringLiteral("1920*1080"), 0}};
    // The one standard name is already in the list, so nothing is added, yet the call returns
    // true. A leak from group 0's file would add 1280*1024.
    EXPECT_TRUE(f.getResolutionList(1, other, false));
    EXPECT_EQ(other.size(), 1u);
    // A group without a user file still lists the standard timings.
    std::vector<ResolutionListEntry> standardOnly;
    EXPECT_TRUE(f.getResolutionList(7, standardOnly, false));
    EXPECT_EQ(standardOnly.size(), 1u);
}

TEST_F(ResolutionTest, RefreshRatesUserFirstWithoutRepeats) {
    writeStandard(section(timing(1920, 1080, "60")) + section(timing(1920, 1080, "50")) +
                  section(timing(1280, 1024, "85")));
    writeUser(0, section(timing(1920, 1080, "60", 2000)) + section(timing(1920, 1080, "75")));
    auto& f = open();
    QStringList rates{QStringLiteral("stale")};
    // The old list entry is dropped, not appended to. The user file gives 60 and 75, then the
    // standard file adds 50 since its 60 is a repeat; 85 belongs to another size.
    EXPECT_TRUE(f.getRefreshRates(0, QStringLiteral("1920*1080"), rates));
    EXPECT_EQ(rates, QStringList({"60", "75", "50"}));
    EXPECT_FALSE(f.getRefreshRates(0, QStringLiteral("800*600"), rates));
    EXPECT_TRUE(rates.isEmpty());
}

TEST_F(ResolutionTest, FindResolutionFlags) {
    const Resulation both = timing(1920, 1080, "60");
    const Resulation userOnly = timing(1600, 1200, "60");
    const Resulation standardOnly = timing(1280, 1024, "60");
    writeStandard(section(both) + section(standardOnly));
    writeUser(0, section(timing(1920, 1080, "60", 2100)) + section(userOnly));
    auto& f = open();

    struct Case {
        const char* name;
        const char* vsync;
        // With byName the name is the whole section name and the rate argument is not needed: rows
        // with an empty vsync are still found.
        bool byName;
        bool standardOnly;
        bool found;
        // True when the standard copy was read, but also after a failed search, so it says
        // something about the source only when the call returned true.
        bool fromStandard;
        // True only for a timing found in the user file with no standard section of that name, as
        // 1600*1200@60 here.
        bool userOnlyFlag;
        int pixel;
    };
    const Case cases[] = {
        {"1600*1200", "60", false, false, true, false, true, 2200},
        {"1920*1080", "60", false, false, true, false, false, 2100},  // the user's copy
        {"1920*1080", "60", false, true, true, true, false, 2200},    // standard only
        {"1280*1024", "60", false, false, true, true, false, 2200},
        {"1280*1024@60", "", true, false, true, true, false, 2200},
        {"1600*1200@60", "", true, false, true, false, true, 2200},
        {"1600*1200@60", "x", true, true, false, true, false, 0},
        {"1920*1080", "50", false, false, false, true, false, 0},
    };
    for (const Case& c : cases) {
        Resulation res;
        // Set beforehand, so a false result proves that the search resets the flag, even when it
        // finds nothing.
        res.userOnly = true;
        const bool found =
            f.findResolution(0, QString::fromLatin1(c.name), QString::fromLatin1(c.vsync), c.byName,
                             c.standardOnly, res);
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(res.fromStandard, c.fromStandard) << c.name;
        EXPECT_EQ(res.userOnly, c.userOnlyFlag) << c.name;
        if (c.found) {
            EXPECT_EQ(res.pixelreate, c.pixel) << c.name;
        }
    }
}

TEST_F(ResolutionTest, ReadingUsesDefaultsAndClearsEdges) {
    writeStandard("[1024*768@60]\r\nVSYNC=60\r\nTestGrideX1=300\r\n");
    auto& f = open();
    Resulation res;
    res.edgeX = 5;
    res.edgeY = 6;
    res.fromStandard = true;
    ResolutionFiles::readResolution(f.standardFile(), QStringLiteral("1024*768@60"), res);
    const Resulation d;
    EXPECT_TRUE(res.sameTimingAs(d));
    EXPECT_EQ(res.hFrontPorch, 66);
    EXPECT_EQ(res.pixelreate, 1344);
    // Grid values keep just the low byte: 300 - 256 = 44.
    EXPECT_EQ(res.testGrideX1, 300 & 0xFF);
    EXPECT_EQ(res.testGrideY2, 20);
    EXPECT_EQ(res.edgeX, 0);
    EXPECT_EQ(res.edgeY, 0);
    EXPECT_TRUE(res.fromStandard);  // flags untouched
}

TEST_F(ResolutionTest, SavingAStandardTimingRemovesTheUserCopy) {
    const Resulation standard = timing(1920, 1080, "60");
    writeStandard(section(standard));
    writeUser(0, section(timing(1920, 1080, "60", 2100)) + section(timing(800, 600, "60")));
    auto& f = open();
    Resulation same = standard;
    same.testGrideX1 = 99;  // test-grid bytes do not count
    // A save equal to the standard section is not stored; it removes the group's own copy (pixel
    // 2100) instead, so that no override of the standard timing remains. The other user section,
    // 800*600@60, stays.
    EXPECT_TRUE(f.saveResolution(0, same));
    EXPECT_EQ(storedSections("Config/Resolution.ini"), QStringList({"800*600@60"}));
}

TEST_F(ResolutionTest, SavingAUserTimingWritesItsKeys) {
    writeStandard(section(timing(1920, 1080, "60")));
    auto& f = open();
    Resulation mine = timing(1920, 1080, "60", 2100);
    mine.testGrideX1 = 0;
    mine.testGrideY1 = 12;
    EXPECT_TRUE(f.saveResolution(2, mine));
    Resulation back;
    ASSERT_TRUE(
        f.findResolution(2, QStringLiteral("1920*1080"), QStringLiteral("60"), false, false, back));
    EXPECT_TRUE(back.sameTimingAs(mine));
    // A standard section of the same name exists, so the timing counts as an override, not as
    // user-only.
    EXPECT_FALSE(back.userOnly);
    EXPECT_EQ(back.testGrideY1, 12);
    EXPECT_EQ(back.testGrideX1, 16);  // a zero grid byte is not written, so reads as default
    EXPECT_EQ(storedSections("Config/Resolution2.ini"), QStringList({"1920*1080@60"}));
    EXPECT_EQ(root.read("Config/Resolution.ini.org"), section(timing(1920, 1080, "60")));
}

TEST_F(ResolutionTest, TimingWithoutAStandardSectionIsStored) {
    // Equal to the reading defaults, but there is no standard section to equal.
    writeStandard(section(timing(1920, 1080, "60")));
    auto& f = open();
    const Resulation defaults;
    // A default object is named 1024*768@60. Reading an absent section would yield these same
    // values, so a save that compared without checking that the section exists would drop the
    // timing.
    EXPECT_TRUE(f.saveResolution(0, defaults));
    EXPECT_EQ(storedSections("Config/Resolution.ini"), QStringList({"1024*768@60"}));
}

TEST_F(ResolutionTest, UnstorableTimingsChangeNothing) {
    writeUser(0, section(timing(800, 600, "60")));
    auto& f = open();
    struct Case {
        int w;
        int h;
        const char* vsync;
    };
    for (const Case& c : {Case{0, 600, "60"}, Case{800, 0, "60"}, Case{800, 600, "0"}}) {
        EXPECT_FALSE(f.saveResolution(0, timing(c.w, c.h, c.vsync))) << c.w << c.h << c.vsync;
        EXPECT_FALSE(f.addResolution(0, timing(c.w, c.h, c.vsync)));
    }
    // The timing itself is usable and not yet stored, so the group number alone causes the
    // refusal. Listing is laxer: group 7 is accepted there.
    EXPECT_FALSE(f.saveResolution(4, timing(800, 600, "75")));
    EXPECT_FALSE(f.saveResolution(-1, timing(800, 600, "75")));
    EXPECT_EQ(storedSections("Config/Resolution.ini"), QStringList({"800*600@60"}));
}

TEST_F(ResolutionTest, AddRefusesATimingAlreadyPresent) {
    const Resulation standard = timing(1920, 1080, "60");
    writeStandard(section(standard));
    // A user section without HPOLARITY: adding reads it as 1 (not the reading default 0).
    writeUser(1,
              "[800*600@60]\r\nDE_LENGTH=800\r\nDE_HEIGHT=600\r\nPIXELREATE=1056\r\n"
              "HACTIVE=128\r\nH_FrontPorch=40\r\nLINERATE=628\r\nVACTIVE=4\r\n"
              "V_FrontPorch=1\r\nVPOLARITY=1\r\n");
    auto& f = open();
    EXPECT_FALSE(f.addResolution(1, standard));
    Resulation svga = timing(800, 600, "60", 1056);
    svga.hActive = 128;
    svga.hFrontPorch = 40;
    svga.lineRate = 628;
    svga.vActive = 4;
    svga.vFrontPorch = 1;
    svga.vPolarity = 1;
    svga.hPolarity = 1;
    EXPECT_FALSE(f.addResolution(1, svga));
    // The polarity now differs from the stored section, so the add succeeds. It writes to the same
    // section name, which is why 800*600@60 is listed once below.
    svga.hPolarity = 0;
    EXPECT_TRUE(f.addResolution(1, svga));
    EXPECT_TRUE(f.addResolution(1, timing(1600, 900, "60")));
    EXPECT_EQ(storedSections("Config/Resolution1.ini"), QStringList({"800*600@60", "1600*900@60"}));
}

// A timing has a reduced-blanking variant when a section with the same name plus RB, such as
// 1920*1080@60RB, exists in the standard file or the group's user file and agrees in timing. The
// 1280*720 row fails on its pixel value, 9999 against 2200.
TEST_F(ResolutionTest, ReducedBlankingVariant) {
    const Resulation base = timing(1920, 1080, "60");
    Resulation rb = base;
    rb.vsync = QStringLiteral("60RB");
    Resulation rbUser = timing(1600, 900, "60");
    rbUser.vsync = QStringLiteral("60RB");
    Resulation rbOther = timing(1280, 720, "60", 9999);
    rbOther.vsync = QStringLiteral("60RB");
    writeStandard(section(base) + section(rb) + section(rbOther));
    writeUser(3, section(rbUser));
    auto& f = open();
    struct Case {
        Resulation res;
        int group;
        bool isRB;
    };
    const Case cases[] = {
        {base, 0, true},
        {rb, 0, false},  // already reduced blanking
        {timing(1600, 900, "60"), 3, true},
        {timing(1600, 900, "60"), 0, false},  // another group's file
        {timing(1280, 720, "60"), 0, false},  // section differs in timing
        {timing(800, 600, "60"), 0, false},   // no such section
        {timing(0, 1080, "60"), 0, false},
        {timing(1920, 1080, "0"), 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.isRBResolution(c.group, c.res), c.isRB)
            << c.res.sectionName().toStdString() << " group " << c.group;
    }
}

TEST_F(ResolutionTest, DeleteByNameAndWholeNumberRate) {
    Resulation rb = timing(1920, 1080, "60");
    rb.vsync = QStringLiteral("60RB");
    writeUser(0, section(timing(1920, 1080, "60")) + section(rb) +
                     section(timing(1920, 1080, "50")) + section(timing(1280, 1024, "60")));
    auto& f = open();
    EXPECT_FALSE(f.deleteResolution(0, QStringLiteral("1920*1080"), 75));
    // The whole number 60 matches the rate "60" but not "60RB", so that section survives; a second
    // delete finds nothing and returns false.
    EXPECT_TRUE(f.deleteResolution(0, QStringLiteral("1920*1080"), 60));
    EXPECT_FALSE(f.deleteResolution(0, QStringLiteral("1920*1080"), 60));
    EXPECT_FALSE(f.deleteResolution(9, QStringLiteral("1920*1080"), 50));
    EXPECT_EQ(storedSections("Config/Resolution.ini"),
              QStringList({"1920*1080@60RB", "1920*1080@50", "1280*1024@60"}));
}

}  // namespace
