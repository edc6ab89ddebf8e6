/*
 * Translates card type ordinals to names, list codes and port counts, and back from text to an
 * ordinal. The functions keep no state; the ordinal is the index into kNames, so the order of that
 * table must not change.
 */
#include "controller_emulator/card_types.h"

#include <array>

namespace vx::emu {

namespace {

constexpr std::array<const char*, kCardTypeCount> kNames = {
    "NoType",  "VGA",      "DVI",    "VIDEO", "HDMI",    "SDI",       "NET",  "mVIDEO", "mVIDEO2",
    "DECODER", "DECODER2", "VNC",    "VNC2",  "mVIDEO3", "DECODERII", "DP",   "HDMI4K", "SDI4K",
    "DDVI",    "HDBT",     "HDBT4K", "DPII",  "DP4K",    "YCBCR",     "CVBS", "CVBS8",  "CVBS16",
    "FIBER",   "MEDIA",    "AUDIO",  "IP",    "IPH2",    "IPH24K",    "AVCN", "IPCVBS"};

}  // namespace

QString cardTypeName(int type) {
    if (type < 0 || type >= kCardTypeCount)
        return {};
    return QString::fromLatin1(kNames[type]);
}

std::optional<int> parseCardType(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    const int number = t.toInt(&ok);
    // A number is settled here: "40" gives nullopt without a look at the names.
    if (ok)
        return number >= 0 && number < kCardTypeCount ? std::optional<int>(number) : std::nullopt;
    for (int i = 0; i < kCardTypeCount; ++i) {
        if (t.compare(QLatin1String(kNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return std::nullopt;
}

int cardListCode(int type) {
    if (type <= 0 || type >= kCardTypeCount)
        return 0;
    // Codes 60..71 stay unused; 60 and 62 among them are '<' and '>', the brackets around a frame.
    return type <= 27 ? type + 32 : type + 44;
}

int defaultPortCount(int type) {
    switch (type) {
        case 0:
            return 0;
        case 7:  // four-input video
            return 4;
        case 8:  // eight-input video
            return 8;
        case 6:   // network
        case 9:   // decoder
        case 11:  // remote desktop
            return 1;
        default:
            return 2;
    }
}

bool isDecoderType(int type) {
    // By kNames these are DECODER, DECODER2, DECODERII, IPH2 and IPH24K.
    return type == 9 || type == 10 || type == 14 || type == 31 || type == 32;
}

}  // namespace vx::emu
