#pragma once
// What the box settings dialog shows of a codec, read in one search: network settings, DNS
// servers, identity, background colour and (for decoder cards) the preview preference; and
// the small text rules the box dialogs share.

#include <QColor>
#include <QString>
#include <optional>

namespace vx::codecs {

class DecoderHelper;

struct BoxInfo {
    QString ip, mask, gateway, mac, firstDns, secondDns;
    bool haveNetwork = false;  // the address, mask, gateway and MAC were read
    bool haveDevice = false;
    QString devType, devId, version;  // "???" when the device information failed
    QString backColor;                // the colour text the codec reported; empty when none
    int prefer = -1;                  // 0 low latency, 1 smooth, -1 unknown
};

// Asks the codec (the client's transport decides how) and logs every failure.
BoxInfo searchBoxInfo(DecoderHelper& d, bool wantPrefer);

// Upper case with "-" separators ("00:1a:..." -> "00-1A-...").
QString normalizedMac(const QString& mac);

// A background colour as the codecs report it. A number of 2^24 or more is "No Video";
// otherwise digits only are decimal, and "#RRGGBB" or any other text is hexadecimal (at most
// six hexadecimal digits), giving the colour $RRGGBB; a text that is neither is refused.
struct BoxColor {
    bool noVideo = false;
    QColor color;
};
std::optional<BoxColor> parseBoxColor(const QString& text);
inline constexpr char kNoVideoColorText[] = "33554431";

// A dotted address the dialogs accept: valid, four parts, first part not 0.
bool isUsableAddress(const QString& text);

}  // namespace vx::codecs
