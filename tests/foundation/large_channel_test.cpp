/*
 * Checks the channel enumeration and its text forms: ordinals, identifiers and display names, the
 * parsing of one identifier, and the comma-delimited form of a channel set. The two parsers follow
 * different rules: the one for a single channel ignores letter case and returns the caller's
 * fallback when nothing matches, while the one for sets is case-sensitive and skips what it does
 * not know. The set cases feed the same text to writer and parser, so both have to agree on the
 * delimiters.
 */
#include "foundation/settings/large_channel.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(LargeChannel, NamesFollowTheEnumeration) {
    struct Case {
        LargeChannel channel;
        int ordinal;
        const char* id;
        const char* name;
    };
    // Ordinals are pinned as literals, so an enumerator inserted in the middle fails the later
    // rows. The display name is not always the identifier without its prefix: lcSVIDEO gives
    // S-VIDEO and lcUser1 gives Input1.
    const Case cases[] = {
        {LargeChannel::lcNone, 0, "lcNone", "None"},
        {LargeChannel::lcVIDEO, 1, "lcVIDEO", "VIDEO"},
        {LargeChannel::lcVIDEO9, 9, "lcVIDEO9", "VIDEO9"},
        {LargeChannel::lcAV3, 12, "lcAV3", "AV3"},
        {LargeChannel::lcSVIDEO, 15, "lcSVIDEO", "S-VIDEO"},
        {LargeChannel::lcSVIDEO4, 18, "lcSVIDEO4", "S-VIDEO4"},
        {LargeChannel::lcVGA, 24, "lcVGA", "VGA"},
        {LargeChannel::lcDVI, 30, "lcDVI", "DVI"},
        {LargeChannel::lcUser1, 36, "lcUser1", "Input1"},
        {LargeChannel::lcUser8, 43, "lcUser8", "Input8"},
        {LargeChannel::lcMainInput, 44, "lcMainInput", "MainInput"},
        {LargeChannel::lcSDI4, 54, "lcSDI4", "SDI4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(c.channel), c.ordinal) << c.id;
        EXPECT_EQ(largeChannelToStr(c.channel), QString::fromLatin1(c.id));
        EXPECT_EQ(largeChannelName(c.channel), QString::fromLatin1(c.name));
    }
}

TEST(LargeChannel, StrToLargeChannel) {
    struct Case {
        const char* text;
        LargeChannel expected;
    };
    // Display names are not accepted, and a trailing space is not trimmed.
    for (const Case& c : {Case{"lcVGA", LargeChannel::lcVGA}, Case{"LCvga", LargeChannel::lcVGA},
                          Case{"lcvga", LargeChannel::lcVGA}, Case{"VGA", LargeChannel::lcNone},
                          Case{"lcVGA ", LargeChannel::lcNone}, Case{"", LargeChannel::lcNone},
                          Case{"lcsdi4", LargeChannel::lcSDI4}}) {
        EXPECT_EQ(strToLargeChannel(QString::fromLatin1(c.text), LargeChannel::lcNone), c.expected)
            << c.text;
    }
}

TEST(LargeChannel, SetTextForm) {
    struct Case {
        LargeChannelSet set;
        const char* text;
    };
    const Case cases[] = {
        {{}, ","},
        {{LargeChannel::lcDVI, LargeChannel::lcVGA}, ",lcVGA,lcDVI,"},  // ordinal order
        {{LargeChannel::lcNone}, ",lcNone,"},
        {{LargeChannel::lcVIDEO2}, ",lcVIDEO2,"},
        {{LargeChannel::lcSDI4, LargeChannel::lcNone}, ",lcNone,lcSDI4,"},
    };
    // An empty set is written as a single comma, not as empty text.
    for (const Case& c : cases) {
        EXPECT_EQ(largeChannelsToStr(c.set), QString::fromLatin1(c.text));
        EXPECT_EQ(strToLargeChannels(QString::fromLatin1(c.text)), c.set) << c.text;
    }
    // The cast needs ordinals without gaps from 0 to kLargeChannelCount - 1.
    LargeChannelSet every;
    for (int i = 0; i < kLargeChannelCount; ++i) {
        every.insert(static_cast<LargeChannel>(i));
    }
    EXPECT_EQ(strToLargeChannels(largeChannelsToStr(every)), every);
}

TEST(LargeChannel, SetParsingMatchesWholeNames) {
    struct Case {
        const char* text;
        LargeChannelSet set;
    };
    // Both commas must surround a name, so the unclosed lcVGA2 adds nothing.
    const Case cases[] = {
        {",lcVIDEO2,", {LargeChannel::lcVIDEO2}},  // not lcVIDEO
        {"lcVGA", {}},                             // needs the commas
        {",lcvga,", {}},                           // letter case counts
        {",lcVGA,junk,lcDVI,", {LargeChannel::lcVGA, LargeChannel::lcDVI}},
        {",lcVGA,lcVGA2", {LargeChannel::lcVGA}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strToLargeChannels(QString::fromLatin1(c.text)), c.set) << c.text;
    }
}
