#pragma once
// The card report of a connection as the channel list build takes it.

#include "main/channels/channel_entries.h"

namespace vx {

struct ControllerInfo;

// The kind, the version, the card ranges and the codes of the slots the card list read
// counted (none when it counted none).
CardReport cardReportFromController(const ControllerInfo& info);

}  // namespace vx
