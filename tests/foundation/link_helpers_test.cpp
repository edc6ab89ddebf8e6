#include "foundation/link/frame_text.h"
#include "foundation/link/ip_address.h"
#include "foundation/link/scene_name_coding.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(LinkHelpers, IsValidIP) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"192.168.0.10", true},
        {"0.0.0.0", false},
        {"255.255.255.255", false},
        {"10.1.2.3", true},
        {"1.2.3.256", false},
        {"", false},
        {"abc", false},
        {"1.2.3.4x", false},
        {"127.0.0.1", true},
        // Shortened forms the system's parser would fill up are no addresses here.
        {"10.0.0", false},
        {"10.1", false},
        {"167772161", false},
        {"1.2.3.4.5", false},
        {"10.0.0.", false},
        // Forms the system's parser reads some way of its own are no addresses either.
        {"10.0.0.5 abc", false},
        {"0.0.0.00", false},
        {"0x0a.0.0.1", false},
        {"010.0.0.1", false},
        {"10.0.0.01", false},
        {" 10.0.0.1", false},
        {"10.0.0.1 ", false},
        {"10.0.0.1\n", false},
        {"+10.0.0.1", false},
        {"10.$a.0.1", false},
        {"10.0.0.1000", false},
        {"10.0.0.0", true},
        {"10.0.200.1", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isValidIP(QString::fromLatin1(c.text)), c.valid) << c.text;
        // The one reader under every check: a text refused here is refused there too.
        if (!parseIPv4(QString::fromLatin1(c.text))) {
            EXPECT_FALSE(c.valid) << c.text;
        }
    }
    // An unset address ("0.0.0.0") is a state of its own; the rest is the same rule.
    EXPECT_TRUE(isValidOrUnsetIP(QStringLiteral("0.0.0.0")));
    EXPECT_TRUE(isValidOrUnsetIP(QStringLiteral("10.0.0.1")));
    EXPECT_FALSE(isValidOrUnsetIP(QStringLiteral("0.0.0.00")));
    EXPECT_FALSE(isValidOrUnsetIP(QStringLiteral("255.255.255.255")));
    EXPECT_FALSE(isValidOrUnsetIP(QString()));
    EXPECT_FALSE(isValidIP(QStringLiteral("１.2.3.4")));  // full-width digit
}

TEST(LinkHelpers, IsValidMAC) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"00-1A-2B-3C-4D-5E", true},   {"aa-bb-cc-dd-ee-ff", true},
        {"00:1A:2B:3C:4D:5E", false},  {"00-1A-2B-3C-4D-5", false},
        {"00-1A-2B-3C-4D-5E0", false}, {"00-1A-2B-3C-4D-5G", false},
        {"001A-2B-3C-4D-5E-", false},  {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isValidMAC(QString::fromLatin1(c.text)), c.valid) << c.text;
    }
}

TEST(LinkHelpers, IpIntegerRoundTripIsInTextOrder) {
    const quint32 v = ipToInt(QStringLiteral("10.1.2.3"));
    EXPECT_EQ(v, 0x0302010Au);  // first number in the lowest byte
    EXPECT_EQ(intToIP(v), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(ipToBytes(QStringLiteral("192.168.5.7")), (Ipv4Octets{192, 168, 5, 7}));
    EXPECT_EQ(intToIP(0xFFFFFFFFu), QStringLiteral("255.255.255.255"));
    EXPECT_EQ(ipToInt(QStringLiteral("not an address")), 0xFFFFFFFFu);
}

TEST(LinkHelpers, ParseIPOctetAndSkipDot) {
    QString text = QStringLiteral("12.34");
    EXPECT_EQ(parseIPOctet(text), 12);
    EXPECT_EQ(text, QStringLiteral(".34"));
    EXPECT_EQ(skipDot(text), 0);
    EXPECT_EQ(text, QStringLiteral("34"));
    EXPECT_EQ(parseIPOctet(text), 34);
    EXPECT_EQ(text, QString());
    EXPECT_EQ(skipDot(text), -1);  // empty text

    struct Case {
        const char* text;
        int value;
    };
    for (const Case& c : {Case{"256", -1}, Case{"-1", -1}, Case{"x", -1}, Case{"", -1},
                          Case{"255", 255}, Case{"0", 0}, Case{"00", -1}, Case{"010", -1},
                          Case{"+1", -1}, Case{" 1", -1}, Case{"1 ", -1}, Case{"$a", -1},
                          Case{"0x1", -1}, Case{"0255", -1}}) {
        QString t = QString::fromLatin1(c.text);
        EXPECT_EQ(parseIPOctet(t), c.value) << c.text;
    }
    QString noDot = QStringLiteral("5");
    EXPECT_EQ(skipDot(noDot), -1);
    EXPECT_EQ(noDot, QStringLiteral("5"));
}

TEST(LinkHelpers, ParseIPv4RejectsBadInput) {
    struct Case {
        const char* text;
        std::optional<Ipv4Octets> result;
    };
    const Case cases[] = {
        {"1.2.3.4", Ipv4Octets{1, 2, 3, 4}},
        {"255.255.255.0", Ipv4Octets{255, 255, 255, 0}},
        {"0.0.0.0", Ipv4Octets{0, 0, 0, 0}},
        {"1.2.300.4", std::nullopt},  // a bad octet is refused, never turned into 255
        {"1.2.3", std::nullopt},
        {"1.2.3.", std::nullopt},
        {"1..3.4", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"a.b.c.d", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseIPv4(QString::fromLatin1(c.text)), c.result) << c.text;
    }
}

TEST(LinkHelpers, SceneNamePercentCoding) {
    const QString name = QStringLiteral("中");
    const QString coded = urlEncodeUTF8(name);
    EXPECT_EQ(coded, QStringLiteral("%e4%b8%ad"));
    EXPECT_EQ(urlDecodeUTF8(coded), name);
    EXPECT_EQ(urlEncodeUTF8(u"A b"), QStringLiteral("%41%20%62"));  // nothing stays plain
    EXPECT_EQ(urlEncodeUTF8(u""), QString());

    const QString mixed = QStringLiteral("会议室 A-1");
    EXPECT_EQ(urlDecodeUTF8(urlEncodeUTF8(mixed)), mixed);
    EXPECT_EQ(urlDecodeUTF8(u"%E4%B8%AD"), name);             // upper-case digits read as well
    EXPECT_EQ(urlDecodeUTF8(u"%%41%"), QStringLiteral("A"));  // empty pieces skipped
    EXPECT_EQ(urlDecodeUTF8(u""), QString());
    EXPECT_EQ(urlDecodeUTF8(u"%4g"), std::nullopt);
    EXPECT_EQ(urlDecodeUTF8(u"%414"), std::nullopt);
}

TEST(LinkHelpers, FrameCleanUps) {
    QByteArray frame("<rwin,1,2><ok>");
    stripAngleBrackets(frame);
    EXPECT_EQ(frame, QByteArray("rwin,1,2ok"));

    struct Keyword {
        const char* frame;
        const char* keyword;
    };
    for (const Keyword& k :
         {Keyword{"rwin,1,2", "RWIN"}, Keyword{"ok", "OK"}, Keyword{"", ""}, Keyword{",1,2", ""},
          Keyword{"snet 1,2", "SNET"}, Keyword{"\"a,b\",c", "A,B"}}) {
        EXPECT_EQ(getFrameKeyword(QByteArray(k.frame)), QString::fromLatin1(k.keyword)) << k.frame;
    }

    struct Hex {
        const char* text;
        bool letters;
        const char* expected;
    };
    for (const Hex& h : {Hex{"0x1f-A.", true, "01FA."}, Hex{"0x1f-A.", false, "01."},
                         Hex{"aB cD,9", true, "ABCD9"}, Hex{"gG", true, ""}}) {
        EXPECT_EQ(filterHexText(QByteArray(h.text), h.letters), QByteArray(h.expected)) << h.text;
    }
}

TEST(LinkHelpers, MakeColorValue) {
    EXPECT_EQ(makeColorValue(0xFF, 0, 0), 0x0000FFu);
    EXPECT_EQ(makeColorValue(1, 2, 3), 0x030201u);
    EXPECT_EQ(makeColorValue(0x1FF, 0x100, -1), 0xFF00FFu);  // each taken as a byte
}
