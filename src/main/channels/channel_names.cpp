/*
 * Makes a name fit for one line of the settings file by replacing line-breaking characters,
 * trimming, and capping the length.
 */
#include "main/channels/channel_names.h"

namespace vx {

namespace {

bool breaksLine(QChar c) {
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

}  // namespace

QString cleanChannelName(const QString& name) {
    QString out = name;
    for (QChar& c : out) {
        if (breaksLine(c))
            c = u' ';
    }
    out = out.trimmed();
    if (out.size() > kMaxChannelNameLength) {
        qsizetype cut = kMaxChannelNameLength;
        // If a pair fills units 63 and 64 (counted from 0), the cut moves from 64 to 63.
        if (out[cut - 1].isHighSurrogate() && out[cut].isLowSurrogate())
            --cut;
        out = out.left(cut).trimmed();
    }
    return out;
}

}  // namespace vx
