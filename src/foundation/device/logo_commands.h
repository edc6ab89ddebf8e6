#pragma once
// Logos and base maps on the wall controller: the logo switch, per-channel text logos, the
// upload of a channel logo picture, and the base map lists.

#include "foundation/delphi/color.h"

#include <QByteArrayView>
#include <QStringList>

namespace vx {

class ControllerChannel;

// The values of one channel's logo flag.
struct ChannelLogo {
    int channel = 0;
    int subChannel = 0;
    int x = 0;
    int y = 0;
    TColor foreColor = 0;
    TColor backColor = 0;
    bool useBackColor = false;
};

class LogoCommands {
public:
    static constexpr int kLogoPageBytes = 128;

    explicit LogoCommands(ControllerChannel& channel) : ch_(channel) {}

    int writeLogoEnable(bool on);
    // The reply's field count; `on` set from a reply "RLOG,n".
    int readLogoEnable(bool& on);
    int writeChannelLogo(const ChannelLogo& logo);
    int showChannelLogo(int channel, int subChannel, bool show);
    // 0 with `shown` from "rpis,1"/"rpis,0"; -2 for a bare "ERR"/"OK"; -1 otherwise.
    int readChannelLogo(int channel, int subChannel, bool& shown);
    bool hasChannelLogo();
    // Sends the picture in pages of 128 bytes, each confirmed before the next; progress per
    // page. -1 when the length is not a multiple of 128, the link is busy or a page fails.
    int uploadChannelLogo(QByteArrayView data);

    // Items that would break the frame are refused (-1, nothing sent).
    int writeBaseMaps(const QStringList& list);
    // The number of values modulo 3 (0: whole triples); -1 without values or reply.
    int readBaseMaps(QStringList& list);
    int readBaseMapList(QStringList& list);
    bool hasBaseMaps();

private:
    // Sends `word` and reads one line (2000 ms): its values after the word, or nothing.
    std::optional<QStringList> readValueLine(QStringView word);

    ControllerChannel& ch_;
};

}  // namespace vx
