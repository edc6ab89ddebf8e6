#pragma once
// Names of the input card and signal types 0..34: the short name shown for an input type,
// and the name of its picture "res/<name>.bmp" that the combination dialog loads and its
// type list compares with.

#include <QString>

namespace vx {

inline constexpr int kCardTypeCount = 35;

// The short name; empty for a code outside 0..34.
QString cardTypeName(int code);
// The picture name; empty for a code outside 0..34.
QString cardTypeFileName(int code);

// The card type (0..34) of a card list code: 33..59 are the types 1..27 plus 32, codes above
// 59 the types 16.. plus 44; 32, 0 and anything that is no type give 0.
int cardTypeOfListCode(int code);

}  // namespace vx
