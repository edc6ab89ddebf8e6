#pragma once
// Which controller frames are copied to the hot-standby controller. Frames whose head (the
// first five characters, upper-cased) is in the exclusion list are not copied; a codec
// pass-through frame ("<TMSG") counts as excluded only when its message is of type 118.

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

namespace vx {

// "<RIS2", "<WPR1", "<WIPC", "<WDC2", "<SNET", "<TMSG", in this order.
QByteArrayList defaultStandbyExclusions();

// The "MsgType" of the JSON carried Base64-coded in the fourth field of a "<TMSG" frame;
// -1 when the field is missing or holds no JSON object with a numeric MsgType.
int passThroughMsgType(QByteArrayView frame);

bool isCopiedToStandby(QByteArrayView frame, const QByteArrayList& exclusions);

}  // namespace vx
