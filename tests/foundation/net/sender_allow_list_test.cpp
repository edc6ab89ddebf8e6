#include "foundation/net/sender_allow_list.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// The forms an operator writes, each with peers it must admit and peers it must not. Ranges,
// masks and "localhost" once read as nothing, and a list of them admitted everyone (UDP) or
// nobody while the dialog showed them as allowed (the remote control).
TEST(SenderAllowList, ReadsTheFormsOperatorsWrite) {
    const struct {
        const char* text;
        QStringList in;
        QStringList out;
        const char* shown;
    } cases[] = {
        {"192.168.1.20", {"192.168.1.20", "::ffff:192.168.1.20"}, {"192.168.1.21"}, "192.168.1.20"},
        {"::1", {"::1"}, {"::2", "127.0.0.1"}, "::1"},
        {"[fe80::1]", {"fe80::1"}, {"fe80::2"}, "fe80::1"},
        {"127.0.95.10..19", {"127.0.95.10", "127.0.95.15", "127.0.95.19"}, {"127.0.95.9", "127.0.95.20"},
         "127.0.95.10-127.0.95.19"},
        {"127.0.95.20-29", {"127.0.95.20", "127.0.95.25", "127.0.95.29"}, {"127.0.95.30", "127.0.96.25"},
         "127.0.95.20-127.0.95.29"},
        {"10.0.0.250 - 10.0.1.5", {"10.0.0.255", "10.0.1.0", "10.0.1.5"}, {"10.0.1.6", "10.0.0.249"},
         "10.0.0.250-10.0.1.5"},
        {"127.0.95.32/27", {"127.0.95.32", "127.0.95.33", "127.0.95.63"}, {"127.0.95.31", "127.0.95.64"},
         "127.0.95.32/27"},
        {"127.0.95.33/27", {"127.0.95.32", "127.0.95.63"}, {"127.0.95.64"}, "127.0.95.32/27"},
        {"10.0.0.0/8", {"10.0.0.1", "10.255.255.255", "::ffff:10.1.2.3"}, {"11.0.0.0", "9.255.255.255"},
         "10.0.0.0/8"},
        {"10.0.0.0/255.0.0.0", {"10.9.8.7"}, {"11.0.0.0"}, "10.0.0.0/8"},
        {"192.168.1.*", {"192.168.1.0", "192.168.1.255"}, {"192.168.2.1"}, "192.168.1.0/24"},
        {"10.*.*.*", {"10.200.1.1"}, {"11.0.0.1"}, "10.0.0.0/8"},
        {"fd00::/8", {"fd12::5"}, {"fe00::5", "10.0.0.1"}, "fd00::/8"},
        {"fd00::1-fd00::9", {"fd00::5"}, {"fd00::a"}, "fd00::1-fd00::9"},
        {"localhost", {"127.0.0.1", "::1", "::ffff:127.0.0.1"}, {"127.0.0.2", "10.0.0.1"}, "localhost"},
        {"LocalHost", {"127.0.0.1"}, {}, "localhost"},
        {"0.0.0.0/0", {"1.2.3.4", "255.255.255.255"}, {"::1"}, "0.0.0.0/0"},
    };
    for (const auto& c : cases) {
        const SenderAllowList list = SenderAllowList::parse(QString::fromLatin1(c.text));
        EXPECT_TRUE(list.isGiven()) << c.text;
        EXPECT_TRUE(list.refused().isEmpty()) << c.text;
        EXPECT_EQ(list.accepted(), QStringList{QString::fromLatin1(c.shown)}) << c.text;
        for (const QString& peer : c.in)
            EXPECT_TRUE(list.matches(QHostAddress(peer)) && list.allows(QHostAddress(peer)))
                << c.text << " refuses " << peer.toStdString();
        for (const QString& peer : c.out)
            EXPECT_FALSE(list.matches(QHostAddress(peer)) || list.allows(QHostAddress(peer)))
                << c.text << " admits " << peer.toStdString();
    }
}

// What names no address, range or network admits nobody and is named; a list given with
// nothing readable admits nobody, never everyone. No list at all admits everyone where a
// listener takes from everybody unless told otherwise.
TEST(SenderAllowList, EntriesItCannotReadAdmitNobodyAndAreNamed) {
    const QHostAddress anyone(QStringLiteral("10.1.2.3"));
    const struct {
        const char* text;
        QStringList refused;
    } cases[] = {
        {"all", {"all"}},
        {"*", {"*"}},
        {"wallpc.example", {"wallpc.example"}},
        {"10.1", {"10.1"}},
        {"10.0.0.256", {"10.0.0.256"}},
        {"10.0.0.0/33", {"10.0.0.0/33"}},
        {"10.0.0.0/255.0.255.0", {"10.0.0.0/255.0.255.0"}},
        {"10.0.0.9-3", {"10.0.0.9-3"}},
        {"10.0.0.1-fd00::1", {"10.0.0.1-fd00::1"}},
        {"10.*.1.*", {"10.*.1.*"}},
        {"junk; *, all", {"junk", "*", "all"}},
    };
    for (const auto& c : cases) {
        const SenderAllowList list = SenderAllowList::parse(QString::fromLatin1(c.text));
        EXPECT_TRUE(list.isGiven()) << c.text;
        EXPECT_TRUE(list.isEmpty()) << c.text;
        EXPECT_EQ(list.refused(), c.refused) << c.text;
        EXPECT_FALSE(list.allows(anyone)) << c.text;
        EXPECT_FALSE(list.allows(QHostAddress(QHostAddress::LocalHost))) << c.text;
    }
    // Readable entries beside unreadable ones keep working.
    const SenderAllowList mixed =
        SenderAllowList::parse(QStringLiteral(" 10.0.0.5, junk;192.168.1.20  ::1 "));
    EXPECT_EQ(mixed.accepted(), (QStringList{"10.0.0.5", "192.168.1.20", "::1"}));
    EXPECT_EQ(mixed.refused(), QStringList{"junk"});
    EXPECT_TRUE(mixed.allows(QHostAddress(QStringLiteral("::ffff:192.168.1.20"))));
    EXPECT_FALSE(mixed.allows(QHostAddress(QStringLiteral("10.0.0.6"))));
    for (const char* none : {"", "  ", " ,; "}) {
        const SenderAllowList list = SenderAllowList::parse(QString::fromLatin1(none));
        EXPECT_FALSE(list.isGiven()) << '"' << none << '"';
        EXPECT_TRUE(list.allows(anyone)) << '"' << none << '"';
        EXPECT_FALSE(list.matches(anyone)) << '"' << none << '"';
    }
}

}  // namespace
}  // namespace vx
