// Feeds arbitrary bytes to everything that reads what an extender box sends: the datagram as
// text in the console's code page, the reply parser with its nesting and size bounds, every
// reader of a reply's members (prelogin, login, token, general configuration, business
// status, user list, upgrade progress, error code and message, id), the discovery answer
// reader and the Base64 alias decoder. Any crash, address fault, stack exhaustion or signed
// integer overflow ends the run.

#include "extender/box_protocol.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace vx::extender;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = fromWire(bytes);

    vx::jsonDepthWithin(text, kMaxReplyDepth);
    if (const std::optional<Reply> reply = parseReply(text)) {
        reply->hasResult();
        reply->hasError();
        reply->errorCode();
        reply->errorMessage();
        replyId(reply->object);
        isEmptyResult(*reply);
        readPreLogin(*reply);
        readLogin(*reply);
        readToken(*reply);
        if (const auto config = readGeneralConfig(*reply))
            encodeAlias(config->alias);
        readBusinessStatus(*reply);
        readUserList(*reply);
        readUpgradeProgress(*reply);
    }
    if (isDiscoveryAnswer(text)) {
        if (const auto box = parseDeviceInfo(text))
            box->address();
    }
    decodeAlias(text);
    rpcErrorText(static_cast<int>(size) + 990);
    return 0;
}
