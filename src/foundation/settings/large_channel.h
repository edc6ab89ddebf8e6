#pragma once
// The input channels of display-wall panels, their names, and channel sets with their text
// form.

#include <QString>
#include <array>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace vx {

enum class LargeChannel : quint8 {
    lcNone,
    lcVIDEO,
    lcVIDEO2,
    lcVIDEO3,
    lcVIDEO4,
    lcVIDEO5,
    lcVIDEO6,
    lcVIDEO7,
    lcVIDEO8,
    lcVIDEO9,
    lcAV,
    lcAV2,
    lcAV3,
    lcAV4,
    lcAV5,
    lcSVIDEO,
    lcSVIDEO2,
    lcSVIDEO3,
    lcSVIDEO4,
    lcComponent,
    lcRGB,
    lcRGB2,
    lcYPBPR,
    lcYPBPR2,
    lcVGA,
    lcVGA2,
    lcVGA3,
    lcVGA4,
    lcBNC,
    lcRGBHV,
    lcDVI,
    lcDVI2,
    lcDVI3,
    lcDVI4,
    lcHDMI,
    lcHDMI2,
    lcUser1,
    lcUser2,
    lcUser3,
    lcUser4,
    lcUser5,
    lcUser6,
    lcUser7,
    lcUser8,
    lcMainInput,
    lcMainVideo,
    lcTTL,
    lcYUV,
    lcYUV2,
    lcYUV3,
    lcYUV4,
    lcSDI,
    lcSDI2,
    lcSDI3,
    lcSDI4,
};

inline constexpr int kLargeChannelCount = 55;

// The enumeration names ("lcVGA"), index = ordinal.
inline constexpr std::array<std::string_view, kLargeChannelCount> kLargeChannelIds = {
    "lcNone",   "lcVIDEO",  "lcVIDEO2",    "lcVIDEO3",    "lcVIDEO4",  "lcVIDEO5",    "lcVIDEO6",
    "lcVIDEO7", "lcVIDEO8", "lcVIDEO9",    "lcAV",        "lcAV2",     "lcAV3",       "lcAV4",
    "lcAV5",    "lcSVIDEO", "lcSVIDEO2",   "lcSVIDEO3",   "lcSVIDEO4", "lcComponent", "lcRGB",
    "lcRGB2",   "lcYPBPR",  "lcYPBPR2",    "lcVGA",       "lcVGA2",    "lcVGA3",      "lcVGA4",
    "lcBNC",    "lcRGBHV",  "lcDVI",       "lcDVI2",      "lcDVI3",    "lcDVI4",      "lcHDMI",
    "lcHDMI2",  "lcUser1",  "lcUser2",     "lcUser3",     "lcUser4",   "lcUser5",     "lcUser6",
    "lcUser7",  "lcUser8",  "lcMainInput", "lcMainVideo", "lcTTL",     "lcYUV",       "lcYUV2",
    "lcYUV3",   "lcYUV4",   "lcSDI",       "lcSDI2",      "lcSDI3",    "lcSDI4",
};

// Display names: the enumeration name without "lc", except "None", "S-VIDEO".."S-VIDEO4"
// and "Input1".."Input8" for the user channels.
inline constexpr std::array<std::string_view, kLargeChannelCount> kLargeChannelNames = {
    "None",     "VIDEO",    "VIDEO2",   "VIDEO3",    "VIDEO4",    "VIDEO5",    "VIDEO6", "VIDEO7",
    "VIDEO8",   "VIDEO9",   "AV",       "AV2",       "AV3",       "AV4",       "AV5",    "S-VIDEO",
    "S-VIDEO2", "S-VIDEO3", "S-VIDEO4", "Component", "RGB",       "RGB2",      "YPBPR",  "YPBPR2",
    "VGA",      "VGA2",     "VGA3",     "VGA4",      "BNC",       "RGBHV",     "DVI",    "DVI2",
    "DVI3",     "DVI4",     "HDMI",     "HDMI2",     "Input1",    "Input2",    "Input3", "Input4",
    "Input5",   "Input6",   "Input7",   "Input8",    "MainInput", "MainVideo", "TTL",    "YUV",
    "YUV2",     "YUV3",     "YUV4",     "SDI",       "SDI2",      "SDI3",      "SDI4",
};

using LargeChannelArray = std::vector<LargeChannel>;

// A set of channels (bit n for ordinal n).
class LargeChannelSet {
public:
    constexpr LargeChannelSet() = default;
    constexpr LargeChannelSet(std::initializer_list<LargeChannel> channels) {
        for (LargeChannel c : channels)
            insert(c);
    }
    static constexpr LargeChannelSet fromBits(quint64 bits) {
        LargeChannelSet s;
        s.bits_ = bits & kAll;
        return s;
    }

    constexpr bool contains(LargeChannel c) const { return (bits_ & bit(c)) != 0; }
    constexpr void insert(LargeChannel c) { bits_ |= bit(c); }
    constexpr void remove(LargeChannel c) { bits_ &= ~bit(c); }
    constexpr bool isEmpty() const { return bits_ == 0; }
    constexpr quint64 bits() const { return bits_; }
    constexpr LargeChannelSet operator&(LargeChannelSet o) const {
        return fromBits(bits_ & o.bits_);
    }
    friend constexpr bool operator==(LargeChannelSet, LargeChannelSet) = default;

private:
    static constexpr quint64 kAll = (quint64{1} << kLargeChannelCount) - 1;
    static constexpr quint64 bit(LargeChannel c) { return quint64{1} << static_cast<int>(c); }
    quint64 bits_ = 0;
};

QString largeChannelName(LargeChannel channel);

// The enumeration name ("lcVGA").
QString largeChannelToStr(LargeChannel channel);
// The channel whose enumeration name equals text without regard to case; def when none
// does (a display name such as "VGA" is not an enumeration name).
LargeChannel strToLargeChannel(const QString& text, LargeChannel def);

// The text form of a set: a comma, then each member's enumeration name followed by a
// comma, in ordinal order (",lcVGA,lcDVI,"; the empty set is ",").
QString largeChannelsToStr(LargeChannelSet set);
// Every channel whose enumeration name, with a comma before and after it, occurs in text
// (letter case counts).
LargeChannelSet strToLargeChannels(const QString& text);

}  // namespace vx
