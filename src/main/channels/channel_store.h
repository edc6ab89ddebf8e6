#pragma once
// The operator's settings of the input channels in the device-data "Config.ini": section
// "InCards" holds names, links and decoder modes under keys that start with the entry's
// key name ("InCard_3.1", "InCard_3.1.InMapDev", ...); section "SubWin" holds the crops
// ("InCard_3.1.SubWinCnt", "InCard_3.1.0.Caption", "InCard_3.1.0.Left", ...).

#include <QString>

namespace vx {

class ChannelData;
class ChannelList;
class EncryptIniFile;

inline constexpr const char* kInCardsSection = "InCards";
inline constexpr const char* kSubWinSection = "SubWin";
// Crops read per channel at most; a damaged count cannot make the reader loop for long.
inline constexpr int kMaxSubWins = 256;

// Reads the entry's user name through setUserName, so a stored default reads as no name.
// The list build reads it before the display mode, so a decoder entry compares it with its
// plain default name.
void readChannelName(const EncryptIniFile& ini, ChannelData& entry);
// Reads the links, source ids and display mode, with the reading rules: a link kind above 2
// or on an input that cannot be linked reads as 0, a matrix other than the five first-level
// kinds as 0, a display mode outside 0..5 as 0.
void readChannelLinks(const EncryptIniFile& ini, ChannelData& entry);
// Both, in that order.
void readChannelSettings(const EncryptIniFile& ini, ChannelData& entry);

// Whether the entry can carry crops: a type other than NoType and NETGround, and a channel.
bool canHaveSubWins(const ChannelData& entry);
// Appends the entry's crops from section "SubWin" in file order (the caller checks that the
// controller takes crops and canHaveSubWins()).
void readSubWins(const EncryptIniFile& ini, ChannelData& entry);

// Writes one entry, or with none every entry of the list: the name (empty when it is the
// default), the links (keys of an unlinked input removed as the rules say), source ids
// (empty ones removed), the display mode and, while the controller takes crops, the crops.
void saveChannelData(EncryptIniFile& ini, const ChannelList& list,
                     const ChannelData* only = nullptr);

}  // namespace vx
