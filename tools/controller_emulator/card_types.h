#pragma once
// Input card types of the emulated controller: the signal type ordinals 0..34, their short
// names, how a card list reports them and how many input ports each kind of card has.

#include <QString>
#include <optional>

namespace vx::emu {

inline constexpr int kCardTypeCount = 35;

// Short name of a type ordinal ("VGA", "DVI", "IPCVBS" ...), empty outside 0..34.
QString cardTypeName(int type);

// A type from a name of the table (any case) or from its ordinal as decimal text.
std::optional<int> parseCardType(const QString& text);

// The code a card list reply carries for a slot: 0 for an empty slot, else the type moved
// into the printable range the console translates back (1..27 -> 33..59, 28..34 -> 72..78).
int cardListCode(int type);

// Input ports of a card of this type: four-input video 4, eight-input video 8, network,
// decoder and remote-desktop cards 1, every other card 2; an empty slot 0.
int defaultPortCount(int type);

// Decoder card types (reported by the decoder card list).
bool isDecoderType(int type);

}  // namespace vx::emu
