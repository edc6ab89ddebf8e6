#pragma once
// Which source groups of the navigation bar are shown after a connection or a change of the
// custom source list: the custom list replaces the fixed lists when it is in use, and
// restricted normal users see neither.

#include <optional>

namespace vx {

struct SourceGroupFacts {
    bool customTreeInUse = false;
    bool restrictedNormalUser = false;
    int deviceKind = 0;
    bool vncInputs = false;      // screen-capture inputs found
    bool decoderInputs = false;  // decoder inputs found
    // Edition switches.
    bool supportVNC = false;
    bool supportDecoder = false;
};

struct SourceGroupVisibility {
    bool inputSrc = false;  // "信号源列表"
    bool control = false;   // "控制器输入"
    // "网络抓屏输入" and "解码器输入"; nullopt when the edition leaves the group alone.
    std::optional<bool> vnc;
    std::optional<bool> decoder;
    bool operator==(const SourceGroupVisibility&) const = default;
};

SourceGroupVisibility sourceGroupVisibility(const SourceGroupFacts& facts);

}  // namespace vx
