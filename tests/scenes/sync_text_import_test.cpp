// The display-wall links a data sync leaves ("lgconfig.txt") applied to a group's link.

#include "scenes/sync_text_import.h"

#include "foundation/settings/large_config.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

// A flat copy of the eight link fields, so that an expected result fits in one braced row. Both
// linkOf() and the rows below fill it by position, so a member that is moved or inserted here has
// to move in every one of them too.
struct Link {
    ConnMode mode;
    QString ip;
    int port;
    OpenCloseType type;
    int delay;
    bool useDelay;
    bool cells;
    QString factory;
};

Link linkOf(const LargeConfig& c) {
    return {c.connMode, c.remoteIP,    c.remotePort,         c.openCloseType,
            c.cmdDelay, c.useCmdDelay, c.allowOpenCloseCell, c.factory};
}

// A link that differs from the defaults in every field the file sets.
LargeConfig startLink() {
    // Rows that must not be applied expect exactly these values, so a line refused only after some
    // fields were written would show up.
    LargeConfig c;
    c.connMode = ConnMode::cmCOM;
    c.remoteIP = QStringLiteral("10.1.1.1");
    c.remotePort = 5000;
    c.openCloseType = OpenCloseType::octStepRow;
    c.cmdDelay = 50;
    c.useCmdDelay = true;
    c.allowOpenCloseCell = true;
    c.factory = QStringLiteral("Old");
    return c;
}

}  // namespace

TEST(SyncTextImport, DisplayWallLinkLines) {
    const Link start = linkOf(startLink());
    // What codes 0 and 1 from a mobile client leave behind: the factory name is emptied too, not
    // kept from the old link.
    const Link reset{ConnMode::cmCtrl,
                     QStringLiteral("0.0.0.0"),
                     7600,
                     OpenCloseType::octDefault,
                     0,
                     false,
                     false,
                     QString()};
    // The value holds mode, address, port, open/close type, delay, cell flag and an optional
    // factory name. The flag "mobile" picks the meaning of the mode code: 3 is TCP for a desktop
    // line, while a mobile line uses 4 for it. A delay of 0 switches the delay off, 100 switches
    // it on, and an unreadable one becomes 200, switched on. Both "-1" and "True" allow single
    // cells.
    const struct {
        const char* value;
        bool mobile;
        bool applied;
        Link expected;
    } cases[] = {
        {"3,192.168.1.9,4001,2,0,-1,PanelX",
         false,
         true,
         {ConnMode::cmTCP, QStringLiteral("192.168.1.9"), 4001, OpenCloseType::octStepRow, 0, false,
          true, QStringLiteral("PanelX")}},
        // Six fields: no protocol; numbers that are not numbers take their defaults.
        {"1,10.0.0.2,x,y,z,0",
         false,
         true,
         {ConnMode::cmUDP, QStringLiteral("10.0.0.2"), 7600, OpenCloseType::octDefault, 200, true,
          false, QString()}},
        {"1,10.0.0.2,4001,0,0", false, false, start},    // five fields
        {"7,10.0.0.2,4001,0,0,0", false, false, start},  // no such mode
        // A mobile client's codes: 0 and 1 reset the link whatever follows.
        {"1,10.0.0.2,4001,2,300,-1,PanelX", true, true, reset},
        {"0,,,,,", true, true, reset},
        {"2,10.0.0.3,4002,1,100,0",
         true,
         true,
         {ConnMode::cmCtrl, QStringLiteral("10.0.0.3"), 4002, OpenCloseType::octStep, 100, true,
          false, QString()}},
        {"4,10.0.0.4,4003,0,0,True,P",
         true,
         true,
         {ConnMode::cmTCP, QStringLiteral("10.0.0.4"), 4003, OpenCloseType::octDefault, 0, false,
          true, QStringLiteral("P")}},
        {"5,10.0.0.5,4003,0,0,0", true, false, start},  // no link mode for 5
    };
    // Each row starts from a new link, so no row sees what an earlier one wrote.
    for (const auto& c : cases) {
        LargeConfig link = startLink();
        EXPECT_EQ(scene::applyLargeLink(link, QString::fromLatin1(c.value), c.mobile), c.applied)
            << c.value;
        const Link got = linkOf(link);
        EXPECT_EQ(got.mode, c.expected.mode) << c.value;
        EXPECT_EQ(got.ip, c.expected.ip) << c.value;
        EXPECT_EQ(got.port, c.expected.port) << c.value;
        EXPECT_EQ(got.type, c.expected.type) << c.value;
        EXPECT_EQ(got.delay, c.expected.delay) << c.value;
        EXPECT_EQ(got.useDelay, c.expected.useDelay) << c.value;
        EXPECT_EQ(got.cells, c.expected.cells) << c.value;
        EXPECT_EQ(got.factory, c.expected.factory) << c.value;
    }
}

TEST(SyncTextImport, KeyValueLinesKeepTheFirstOfAKey) {
    const std::map<QString, QString> keys = scene::syncKeyValues(
        {QStringLiteral("device=mobile"), QStringLiteral("0=a=b"), QStringLiteral("0=second"),
         QStringLiteral("no equals"), QStringLiteral("=empty key"), QStringLiteral(" 1 =x")});
    // The split is at the first equals sign, so "0=a=b" gives key "0" with value "a=b". The key "
    // 1 " loses its blanks, and lines without an equals sign or without a key add nothing.
    const std::map<QString, QString> expected{{QStringLiteral("device"), QStringLiteral("mobile")},
                                              {QStringLiteral("0"), QStringLiteral("a=b")},
                                              {QStringLiteral("1"), QStringLiteral("x")}};
    EXPECT_EQ(keys, expected);
}
