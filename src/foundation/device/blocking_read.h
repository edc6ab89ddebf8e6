#pragma once
// Pieces every blocking read of the controller shares: the exchange (take the link with the
// hourglass, send, wait for the reply word) and the return convention (-1 no reply, -2 a bare
// "ERR" or "OK", otherwise the number of reply fields).
//
// For sequences on a worker only (DeviceJobs, whose channel makes each wait a queued exchange):
// over the device manager itself, on the window's thread, every wait is answered at once as
// failed, with the warning "answered as failed without waiting".

#include "foundation/device/controller_channel.h"
#include "foundation/device/controller_frame.h"
#include "foundation/device/reply_wait.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace vx {

inline constexpr int kLinkWaitMs = 2000;

// Takes the link, sends the frame and waits for the reply to `keyword`. Nothing when the link
// could not be taken, the frame was refused or the send failed; otherwise the reply (empty
// when none came).
std::optional<QByteArray> keywordExchange(ControllerChannel& ch,
                                          const std::optional<QByteArray>& frame,
                                          QByteArrayView keyword, int timeoutMs,
                                          int linkWaitMs = kLinkWaitMs);

// A reply that is exactly "ERR" or "OK" (any case).
bool isBareErrOrOk(QByteArrayView reply);

// -1 for no reply (or none at all), -2 for a bare "ERR" or "OK", else the field count.
int replyResult(const std::optional<QByteArray>& reply);

// A line reader over the channel's controller lines.
inline LineReader controllerLines(ControllerChannel& ch, bool forceNetwork = false) {
    return [&ch, forceNetwork](int waitMs) { return ch.readLine(waitMs, forceNetwork); };
}

// The line is "Err" in any case.
inline bool isErrLine(QByteArrayView line) {
    return line.compare("ERR", Qt::CaseInsensitive) == 0;
}

}  // namespace vx
