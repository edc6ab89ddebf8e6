/*
 * Runs one request and reply over the controller channel and turns the reply into a result number;
 * keywordExchange gives the optional reply that replyResult classifies.
 */
#include "foundation/device/blocking_read.h"

namespace vx {

std::optional<QByteArray> keywordExchange(ControllerChannel& ch,
                                          const std::optional<QByteArray>& frame,
                                          QByteArrayView keyword, int timeoutMs, int linkWaitMs) {
    if (!frame)
        return std::nullopt;
    // The session lives until the function returns, so it covers both the send and the wait for
    // the reply.
    ExclusiveSession session(ch, true, linkWaitMs);
    if (!session)
        return std::nullopt;
    if (!ch.sendToController(*frame))
        return std::nullopt;
    return ch.waitReplyOf(keyword, timeoutMs);
}

bool isBareErrOrOk(QByteArrayView reply) {
    return reply.compare("ERR", Qt::CaseInsensitive) == 0 ||
           reply.compare("OK", Qt::CaseInsensitive) == 0;
}

int replyResult(const std::optional<QByteArray>& reply) {
    if (!reply || reply->isEmpty())
        return -1;
    // Tested before counting, since a bare word would otherwise be counted as fields.
    if (isBareErrOrOk(*reply))
        return -2;
    return ReplyFields(*reply).count();
}

}  // namespace vx
