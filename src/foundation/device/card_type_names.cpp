/*
 * Looks up a card type's two names by position in one constant table, and folds the wider range of
 * card list codes onto those positions, so a folded code can always index the table.
 */
#include "foundation/device/card_type_names.h"

namespace vx {

namespace {

struct CardTypeEntry {
    const char* name;
    const char* fileName;
};

// The position is the type code, so the order must stay; 7, 8 and 13 share the name mVIDEO and
// differ only in file name.
constexpr CardTypeEntry kCardTypes[kCardTypeCount] = {
    {"NoType", "NoType"},   {"VGA", "VGA"},          {"DVI", "DVI"},
    {"VIDEO", "VIDEO"},     {"HDMI", "HDMI"},        {"SDI", "SDI"},
    {"NET", "NET"},         {"mVIDEO", "mVIDEO"},    {"mVIDEO", "mVIDEO2"},
    {"DECODER", "DECODER"}, {"DECODER", "DECODER2"}, {"VNC", "VNC"},
    {"VNC", "VNC2"},        {"mVIDEO", "mVIDEO3"},   {"DECODERII", "DECODERII"},
    {"DP", "DP"},           {"HDMI4K", "HDMI4K"},    {"SDI4K", "SDI4K"},
    {"DDVI", "DDVI"},       {"HDBT", "HDBT"},        {"HDBT4K", "HDBT4K"},
    {"DP", "DP"},           {"DP4K", "DP4K"},        {"YCBCR", "YCBCR"},
    {"CVBS", "CVBS"},       {"CVBS", "CVBS"},        {"CVBS", "CVBS"},
    {"FIBER", "FIBER"},     {"MEDIA", "MEDIA"},      {"AUDIO", "AUDIO"},
    {"IP", "IP"},           {"IPH2", "IPH2"},        {"IPH24K", "IPH24K"},
    {"AVCN", "AVCN"},       {"IPCVBS", "IPCVBS"},
};

}  // namespace

QString cardTypeName(int code) {
    if (code < 0 || code >= kCardTypeCount)
        return QString();
    return QString::fromLatin1(kCardTypes[code].name);
}

QString cardTypeFileName(int code) {
    if (code < 0 || code >= kCardTypeCount)
        return QString();
    return QString::fromLatin1(kCardTypes[code].fileName);
}

int cardTypeOfListCode(int code) {
    // Codes 1 to 31 pass unchanged; 48 and 60 both give 16, while 79 becomes 35, one past the
    // table, and so gives 0.
    if (code > 59)
        code -= 44;
    else if (code >= 33)
        code -= 32;
    else if (code == 32)
        code = 0;
    return code >= 0 && code < kCardTypeCount ? code : 0;
}

}  // namespace vx
