#pragma once
// The decoding capability report of a network decoder card: which queries of the card's
// capability message go out for the selected input (by transport, card kind and display
// mode), which answers count as failure, and the summary and rows the operator reads.

#include "codecs/decoder_helper.h"
#include "codecs/switching/decoder_inputs.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

namespace vx::codecs {

struct CapabilityQuery {
    int channel = 0;  // the input whose card port the pass-through names
    int hdmiId = 1;
    QList<int> chnIds;
    // A lenient query fails only when nothing came back (-1, -2); a strict one unless the
    // card answered 0 (within capability) or 1 (over it).
    bool strict = true;
    // The last query of its group may fill the summary.
    bool mayFillSummary = false;
};

// The queries for the selected main input. `modeOf` gives a channel's display mode (the
// partner of an IPH2 input is asked for its own). Empty for inputs that have no report.
QList<CapabilityQuery> capabilityQueries(const DecoderInput& input, bool http,
                                         const std::function<DecMode(int channel)>& modeOf);

// "网口1(主通道1)" and friends, by card kind and network port.
QString capabilityPortLabel(const DecoderInput& input);

struct CapabilityReport {
    // Conclusion, port label, total, then the sums of capability in use and configured; or
    // empty when no group's last query returned rows.
    QStringList summary;
    QStringList rows;  // "ChnId,Width,Height,FrameRate,Set,Cur"
    QString text() const;
};

// Runs the queries through `ask` (the card's result and what it reported); nothing when a
// query failed.
std::optional<CapabilityReport> runCapability(
    const DecoderInput& input, const QList<CapabilityQuery>& queries,
    const std::function<int(const CapabilityQuery&, DecodeAbility&)>& ask);

}  // namespace vx::codecs
