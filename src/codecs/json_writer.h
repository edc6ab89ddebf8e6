#pragma once
// The codec protocol writes its JSON texts with the shared ordered writer.

#include "foundation/text/json_writer.h"

namespace vx::codecs {

using vx::jsonArray;
using vx::jsonString;
using vx::JsonMembers;

}  // namespace vx::codecs
