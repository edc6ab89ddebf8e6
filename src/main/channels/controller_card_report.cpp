/*
 * Builds the card report that the channel list build takes, from what was read of the controller
 * at connection.
 */
#include "main/channels/controller_card_report.h"

#include "main/connection/controller_info.h"

#include <algorithm>

namespace vx {

CardReport cardReportFromController(const ControllerInfo& info) {
    CardReport r;
    r.deviceKind = info.deviceKind;
    r.deviceVersion = info.deviceVersion;
    r.ranges = info.cardRanges;
    // The reported count is held to the types present, since first() must not be asked for more:
    // 12 with 8 types gives 8, and a negative count gives 0.
    const qsizetype count = std::clamp<qsizetype>(info.cardCount, 0, info.cards.types.size());
    r.cardCodes = info.cards.types.first(count);
    return r;
}

}  // namespace vx
