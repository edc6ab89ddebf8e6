/*
 * Finds the input that can carry a source by walking the channel list in its order and taking the
 * first entry that passes, from the strictest rule to the loosest. Decoder searches meet in
 * findFreeDecoderInput(), which first gathers the card windows that the wall already uses; matrix
 * searches start from matrixEntries(), and those for a second-level matrix also go through its
 * cascade links. What is on the wall is asked afresh in each search and no result is kept, so an
 * answer holds only until the wall or the list changes. The entries returned still belong to the
 * channel list.
 */
#include "main/channels/free_input_search.h"

#include "foundation/config/oem_config.h"
#include "main/channels/channel_list.h"
#include "main/channels/matrix_kinds.h"
#include "main/channels/signal_sets.h"
#include "wall/wall_model.h"

#include <algorithm>

namespace vx {

ChannelSearchOptions ChannelSearchOptions::fromEdition(int deviceKind) {
    const OEMConfig& oem = getOEMConfig();
    ChannelSearchOptions o;
    o.deviceKind = deviceKind;
    o.fixMatrixScrMap = oem.fixMatrixScrMap;
    o.simpleMatrixLink = oem.simpleMatrixLink;
    o.supportDecoder = oem.supportDecoder;
    o.supportVNC = oem.supportVNC;
    o.networkServer = oem.networkServer;
    return o;
}

bool FreeInputSearch::isMatrixChannel(ComType kind, const ChannelData* e) const {
    if (!e)
        return false;
    if (e->signalType == SignalType::VIDEO8 && e->subChannel == 0)
        return false;
    if (!list_.matrixLinkMode)
        return matchMatrixType(kind, e->signalType);
    if (e->inMapDev != 1)
        return false;
    // An entry linked with ctCtrl names no kind, so its signal type decides and a VGA entry
    // answers to both VGA matrix kinds. An entry that names a kind answers to that one alone, not
    // to its partner.
    return (e->inMapMatrix == ComType::ctCtrl && matchMatrixType(kind, e->signalType)) ||
           e->inMapMatrix == kind;
}

bool FreeInputSearch::isMatrixEntry(ComType kind, const ChannelData& e) const {
    return isMatrixChannel(kind, &e) && (!list_.matrixLinkMode || e.inMapDev == 1);
}

int FreeInputSearch::matrixOutputPort(const ChannelData& e) const {
    return list_.matrixLinkMode ? e.inMapPort : e.typeIndex;
}

std::vector<ChannelData*> FreeInputSearch::matrixEntries(ComType kind) const {
    std::vector<ChannelData*> out;
    for (const auto& e : list_.channels()) {
        if (isMatrixEntry(kind, *e))
            out.push_back(e.get());
    }
    return out;
}

bool FreeInputSearch::isMatrixInputOnWall(ComType kind, int input) const {
    for (const ChannelData* e : matrixEntries(kind)) {
        if (e->inMapInput == input && wall_.isChannelOnWall(e->channel, e->subChannel))
            return true;
    }
    return false;
}

ChannelData* FreeInputSearch::findChannelForSource(SignalTypeSet types, const QString& id) const {
    // Two passes, so that an entry late in the list that already shows the id wins over a free one
    // before it. This pass asks neither for a node nor whether the entry is on the wall; the
    // second asks for both.
    for (const auto& e : list_.channels()) {
        if (types(e->signalType) && e->getInMapIDStr() == id)
            return e.get();
    }
    for (const auto& e : list_.channels()) {
        if (types(e->signalType) && e->hasNode() &&
            !wall_.isChannelOnWall(e->channel, e->subChannel)) {
            return e.get();
        }
    }
    return nullptr;
}

ChannelData* FreeInputSearch::findFreeInputForVNC(const QString& id) const {
    if (!options_.supportVNC)
        return nullptr;
    const auto client = clients_.findVNCClient(id);
    if (!client)
        return nullptr;
    return findChannelForSource(client->kind == VNCType::vtQXDE ? &isDecoderType : &isVNCType, id);
}

bool FreeInputSearch::canTakeDecSource(const ChannelData& e, const DecSourceInfo* source) const {
    if (!e.hasNode())
        return false;
    const bool qualityRule = options_.deviceKind == 1 || options_.deviceKind == 2;
    // The quality rule needs a pane, its main entry and a source. A meeting source comes in as
    // null and so skips it. With quality 2, a pane of a wmSub4 main entry passes, while one of a
    // wmSub9 main entry is refused.
    if (qualityRule && e.subChannel != 0 && e.parent && source) {
        const int q = source->quality;
        switch (e.parent->getDecoderMode()) {
            case WndMode::wmSub9:
            case WndMode::wmSub16:
                if (q != 3)
                    return false;
                break;
            case WndMode::wmSub4:
                if (q != 2 && q != 3)
                    return false;
                break;
            case WndMode::wmTwo:
                if (q < 1)
                    return false;
                break;
            default:
                break;
        }
    }
    return e.subChannel != 0 || e.getDecoderMode() == WndMode::wmSingle;
}

namespace {

// The test passed in sees listed decoder entries only, so the callers need not check for that.
// Null when no entry passes.
template <typename Accept>
ChannelData* firstDecoder(const ChannelList& list, Accept accept) {
    for (const auto& e : list.channels()) {
        if (e->isListedDecoder() && accept(*e))
            return e.get();
    }
    return nullptr;
}

}  // namespace

namespace {

// The card windows an input decodes on, as bits (bit n: the card's window n): a pane its own,
// a main input the first in single mode and all its panes when split.
std::uint32_t cardWindowBits(const ChannelData& e) {
    // Shifting a 32-bit value by 32 or more is undefined, so a higher pane number gets no bit and
    // overlaps with nothing. Pane 3 gives 0x08.
    if (e.subChannel > 0)
        return e.subChannel < 32 ? std::uint32_t{1} << e.subChannel : 0;
    const PaneGrid grid = paneGrid(e.getDecoderMode());
    // A mode without a grid counts as one window, which gives bit 1, the same bit as pane 1. A
    // grid of 2 by 2 gives bits 1 to 4, 0x1E.
    const int panes = grid.rows > 0 ? grid.rows * grid.cols : 1;
    std::uint32_t bits = 0;
    for (int n = 1; n <= panes && n < 32; ++n)
        bits |= std::uint32_t{1} << n;
    return bits;
}

}  // namespace

FreeInputSearch::HeldCardWindows FreeInputSearch::heldCardWindows() const {
    HeldCardWindows held;
    for (const auto& e : list_.channels()) {
        // Entries of one channel add up: with panes 2 and 3 on the wall the channel holds 0x0C.
        if (e->isDecoder() && wall_.isChannelOnWall(e->channel, e->subChannel))
            held[e->channel] |= cardWindowBits(*e);
    }
    return held;
}

bool FreeInputSearch::isTakenByOtherWindow(const ChannelData& e,
                                           const HeldCardWindows& held) const {
    const auto it = held.find(e.channel);
    // An entry on the wall finds its own bits in the map, so the last test is needed to keep it
    // from counting as taken by itself. A channel missing from the map has no window in use.
    return it != held.end() && (it->second & cardWindowBits(e)) != 0 &&
           !wall_.isChannelOnWall(e.channel, e.subChannel);
}

ChannelData* FreeInputSearch::findFreeInputForDecSource(const DecSourceInfo& source,
                                                        bool allowBusy) const {
    return findFreeDecoderInput(source.idStr, &source, allowBusy);
}

std::vector<QString> FreeInputSearch::namedDecSourceIds() const {
    std::vector<QString> out;
    for (const auto& e : list_.channels()) {
        // An id that several inputs name appears once for each of them.
        if (e->isListedDecoder() && !e->getInMapIDStr().isEmpty())
            out.push_back(e->getInMapIDStr());
    }
    return out;
}

ChannelData* FreeInputSearch::findFreeInputForRDVSource(const QString& id, bool allowBusy) const {
    return findFreeDecoderInput(id, nullptr, allowBusy);
}

ChannelData* FreeInputSearch::findFreeDecoderInput(const QString& id, const DecSourceInfo* source,
                                                   bool allowBusy) const {
    const auto can = [&](const ChannelData& e) { return canTakeDecSource(e, source); };
    // Gathered once and used by both passes below, as it takes a walk over the whole list.
    const HeldCardWindows held = heldCardWindows();
    // The entry that already shows the source comes first, even when it is on the wall, so that
    // the source is not decoded twice.
    if (auto* e = firstDecoder(list_, [&](const ChannelData& d) {
            return d.getInMapIDStr() == id && can(d) && !isTakenByOtherWindow(d, held);
        })) {
        return e;
    }
    if (auto* e = firstDecoder(list_, [&](const ChannelData& d) {
            return !wall_.isChannelOnWall(d.channel, d.subChannel) && can(d) &&
                   !isTakenByOtherWindow(d, held);
        })) {
        return e;
    }
    // The last resort looks neither at the wall nor at the held windows, so the entry returned may
    // be in use. The caller has to allow for that when it sets allowBusy.
    return allowBusy ? firstDecoder(list_, can) : nullptr;
}

std::optional<MatrixInputMatch> FreeInputSearch::findInputForMatrixSource(
    ComType kind, int input, const Rect& dropRect, ChannelData* given,
    const WallShape& shape) const {
    // A given entry is taken as it is, without checking its kind or whether it is on the wall.
    if (given)
        return MatrixInputMatch{given, matrixOutputPort(*given)};
    const std::vector<ChannelData*> entries = matrixEntries(kind);
    ChannelData* found = nullptr;
    if (options_.fixMatrixScrMap) {
        // The remainder below divides by the number of entries, so an empty list has to leave
        // here.
        if (entries.empty())
            return std::nullopt;
        // A wall whose screens have no extent maps every drop to the first screen.
        const int pitchX = shape.pitchX();
        const int pitchY = shape.pitchY();
        // A drop left of or above the wall goes to the first column or row, one beyond it to the
        // last. The inner max keeps the upper bound from falling below 0 when the wall has no
        // columns, as clamp needs ordered bounds.
        const int col =
            std::clamp(pitchX > 0 ? dropRect.left / pitchX : 0, 0, std::max(0, shape.colCount - 1));
        const int row =
            std::clamp(pitchY > 0 ? dropRect.top / pitchY : 0, 0, std::max(0, shape.rowCount - 1));
        const auto n = static_cast<int>(entries.size());
        // Screens are numbered row by row and wrap round when there are fewer entries. With a
        // pitch of 1920 by 1080 and 3 columns, a drop at 2000, 1100 is column 1, row 1, so screen
        // 4; with 4 entries that is entry 0. The matrix input plays no part here.
        found = entries[static_cast<std::size_t>((col + row * shape.colCount) % n)];
    } else {
        if (!options_.simpleMatrixLink) {
            for (ChannelData* e : entries) {
                if (e->inMapInput == input) {
                    found = e;
                    break;
                }
            }
        }
        // Reached with simple links, or when no entry shows the input yet. Unlike the search
        // above, this one passes over entries on the wall.
        if (!found) {
            for (ChannelData* e : entries) {
                if (!wall_.isChannelOnWall(e->channel, e->subChannel)) {
                    found = e;
                    break;
                }
            }
        }
    }
    if (!found)
        return std::nullopt;
    return MatrixInputMatch{found, matrixOutputPort(*found)};
}

std::optional<MatrixLinkStatus> FreeInputSearch::findLinkedPort(ComType kind, int input) const {
    // The links are kept under the second-level kind, so a first-level kind is exchanged for its
    // partner before they are read.
    if (isPrimaryMatrix(kind))
        kind = matrixPartner(kind);
    const QList<MatrixLinkStatus> links = matrices_.matrixLinks(kind);
    // All links are checked for the input before a free one is considered; otherwise an earlier
    // free link could be chosen and the input would be carried twice.
    for (const MatrixLinkStatus& link : links) {
        if (link.linkTarget == input)
            return link;
    }
    const ComType firstLevel = matrixPartner(kind);
    for (const MatrixLinkStatus& link : links) {
        // A target of 0 marks a link that carries nothing. For the others, linkNo is the
        // first-level input the link arrives on, and it may be switched over only while no entry
        // on the wall shows that input.
        if (link.linkTarget == 0 || !isMatrixInputOnWall(firstLevel, link.linkNo))
            return link;
    }
    return std::nullopt;
}

ChannelData* FreeInputSearch::findMatrixInputChannel(ComType kind, int input) const {
    int n = 0;
    if (isPrimaryMatrix(kind)) {
        n = input;
    } else if (isSecondMatrix(kind)) {
        // An input of a second-level matrix is looked up by the link that carries it: if link 3
        // has input 12 as its target, the entry wanted is the one showing input 3.
        for (const MatrixLinkStatus& link : matrices_.matrixLinks(kind)) {
            if (link.linkTarget == input) {
                n = link.linkNo;
                break;
            }
        }
    }
    for (ChannelData* e : matrixEntries(kind)) {
        // n stays 0 when no link carries the input or the kind is no matrix. The test for more
        // than 0 keeps entries without an input from matching it.
        if (e->inMapInput > 0 && e->inMapInput == n)
            return e;
    }
    return nullptr;
}

ChannelData* FreeInputSearch::findChannelBySourceId(const QString& id) const {
    for (const auto& e : list_.channels()) {
        if (e->isDecoderOrVNC() && e->hasNode() && e->getInMapIDStr() == id)
            return e.get();
    }
    return nullptr;
}

}  // namespace vx
