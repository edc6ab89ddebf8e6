/*
 * Converts channels and channel sets to and from text, using the ordinal as the index into the
 * header's two name tables. Identifiers go both ways, while display names are only produced. A set
 * is read back by searching the text for each identifier in turn, so the order of the words,
 * repeats and unknown words make no difference.
 */
#include "foundation/settings/large_channel.h"

namespace vx {
namespace {

QString latin1Text(std::string_view s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

QString largeChannelName(LargeChannel channel) {
    return latin1Text(kLargeChannelNames[static_cast<size_t>(channel)]);
}

QString largeChannelToStr(LargeChannel channel) {
    return latin1Text(kLargeChannelIds[static_cast<size_t>(channel)]);
}

LargeChannel strToLargeChannel(const QString& text, LargeChannel def) {
    for (int i = 0; i < kLargeChannelCount; ++i) {
        if (text.compare(latin1Text(kLargeChannelIds[static_cast<size_t>(i)]), Qt::CaseInsensitive) ==
            0) {
            return static_cast<LargeChannel>(i);
        }
    }
    return def;
}

QString largeChannelsToStr(LargeChannelSet set) {
    QString text = QStringLiteral(",");
    for (int i = 0; i < kLargeChannelCount; ++i) {
        const auto c = static_cast<LargeChannel>(i);
        if (set.contains(c))
            text += largeChannelToStr(c) + u',';
    }
    return text;
}

LargeChannelSet strToLargeChannels(const QString& text) {
    LargeChannelSet set;
    for (int i = 0; i < kLargeChannelCount; ++i) {
        const auto c = static_cast<LargeChannel>(i);
        // Without the commas on both sides, lcVGA would also be found inside ",lcVGA2,".
        if (text.contains(u',' + largeChannelToStr(c) + u','))
            set.insert(c);
    }
    return set;
}

}  // namespace vx
