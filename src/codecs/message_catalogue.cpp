/*
 * Keeps the request types in one constexpr table and finds a row by a linear scan. Both accessors
 * hand out views into that same table, so what they return stays valid for the whole run and is
 * not to be freed. The rows are grouped by subject, not sorted by type, so a lookup cannot rely on
 * their order.
 */
#include "codecs/message_catalogue.h"

namespace vx::codecs {

namespace {

using F = ReplyForm;

// Every type here is even, which leaves the odd number after it to the answer: 100 is answered by
// 101. A new row needs a type that is neither another row's nor another row's answer. The two
// flags at the end of a row are hasParam and accountFields, and the second is set for the user
// account rows alone.
constexpr MessageRow kMessages[] = {
    // Device and maintenance
    {100, "GetDeviceInfo", F::Object, false, false},
    {102, "Reboot", F::ResultCode, false, false},
    {124, "RestoreDefaults", F::ResultCode, false, false},
    {146, "GetPrefer", F::ObjectOrCode, false, false},
    {148, "SetPrefer", F::ResultCode, true, false},
    {186, "GetBackColor", F::ObjectOrCode, false, false},
    {188, "SetBackColor", F::ResultCode, true, false},
    {140, "QueryLogs", F::Object, true, false},
    // Network
    {116, "GetNetwork", F::List, true, false},
    {118, "SetNetwork", F::ResultCode, true, false},
    {136, "GetDns", F::ObjectOrCode, false, false},
    {138, "SetDns", F::ResultCode, true, false},
    {198, "GetMultiIpList", F::ObjectOrCode, false, false},
    {200, "AddMultiIp", F::ResultCode, true, false},
    {202, "EditMultiIp", F::ResultCode, true, false},
    {204, "DeleteMultiIp", F::ResultCode, true, false},
    // User accounts
    {170, "AddUser", F::ResultCode, true, true},
    {172, "DeleteUser", F::ResultCode, true, true},
    {174, "ChangePassword", F::ResultCode, true, true},
    {176, "GetUserList", F::List, true, true},
    // Encoder streams
    {108, "GetVideoParam", F::AnyList, true, false},
    {110, "SetVideoParam", F::ResultCode, true, false},
    {154, "GetOsd", F::List, true, false},
    {156, "SetOsd", F::ResultCode, true, false},
    {244, "GetMultiCast", F::List, true, false},
    {246, "SetMultiCast", F::ResultCode, true, false},
    // Decoder channels and decoding
    {112, "GetPreviewMode", F::List, true, false},
    {114, "SetPreviewMode", F::ResultCode, true, false},
    {126, "GetChannelConfig", F::List, true, false},
    {128, "SetChannelConfig", F::ResultCode, true, false},
    {132, "PreConnectChannels", F::ResultCode, true, false},
    {134, "ApplyPreConnect", F::ResultCode, false, false},
    {210, "GetDecodeAbility", F::Params, true, false},
    {212, "GetConnState", F::List, true, false},
    {226, "ClearVideoSource", F::ResultCode, true, false},
    {228, "GetChannelPrefer", F::AnyList, true, false},
    {230, "SetChannelPrefer", F::ResultCode, true, false},
};

}  // namespace

std::span<const MessageRow> messageCatalogue() {
    // The span takes its size from the array, so a new row needs no count changed.
    return kMessages;
}

const MessageRow* findMessage(int type) {
    // The first match wins, so a second row with the same type would not be found. An answer's
    // type, such as 101, has no row.
    for (const MessageRow& m : kMessages) {
        if (m.type == type)
            return &m;
    }
    return nullptr;
}

}  // namespace vx::codecs
