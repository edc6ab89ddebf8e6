/*
 * Lists the wall windows that the operator may give up, with one function for each sort of source.
 * Each function sets the title and the empty message and passes its own test to candidates(),
 * which runs it over the channel list and keeps the list's order. The candidates point to entries
 * of that list and are valid only as long as it keeps them.
 */
#include "main/channels/input_pickers.h"

#include "foundation/delphi/format_text.h"
#include "foundation/lang/resource_texts.h"
#include "main/channels/channel_list.h"
#include "main/channels/free_input_search.h"
#include "main/channels/matrix_kinds.h"
#include "main/channels/signal_sets.h"

namespace vx {

namespace {

QString noDecoderMessage() {
    return resText("SNoDecoderCard");
}

QString notConfiguredMessage(const QString& title) {
    return delphiFormat(resText("SCtrlInputNotCfgFmt"), {title});
}

template <typename Accept>
std::vector<InputPickCandidate> candidates(const FreeInputSearch& search, Accept accept) {
    std::vector<InputPickCandidate> out;
    for (const auto& e : search.list().channels()) {
        if (!accept(*e))
            continue;
        // Passing the test is not enough: an entry without a window caption has nothing to give up
        // and is left out.
        if (auto caption = search.wall().channelWndCaption(e->channel, e->subChannel))
            out.push_back({*caption, e.get()});
    }
    return out;
}

}  // namespace

InputPickList decoderPickList(const FreeInputSearch& search, const DecSourceInfo* source) {
    InputPickList list;
    list.title = signalTypeName(SignalType::DECODER);
    list.emptyMessage = noDecoderMessage();
    list.candidates = candidates(search, [&](const ChannelData& e) {
        // Without a source, canTakeDecSource() is not asked, so split main entries and unlisted
        // ones can also appear.
        return isDecoderType(e.signalType) && (!source || search.canTakeDecSource(e, source));
    });
    return list;
}

InputPickList vncPickList(const FreeInputSearch& search) {
    InputPickList list;
    list.title = QStringLiteral("VNC");
    list.emptyMessage = noDecoderMessage();
    list.candidates = candidates(search, [](const ChannelData& e) { return e.isVNC(); });
    return list;
}

InputPickList matrixLinkPickList(const FreeInputSearch& search, ComType kind) {
    InputPickList list;
    list.title = comTypeToStr(matrixPartner(kind));
    // Built from the title, which therefore has to be set first.
    list.emptyMessage = notConfiguredMessage(list.title);
    list.candidates = candidates(search, [&](const ChannelData& e) {
        // The kind passed in selects the entries and the ports, while the title above names its
        // partner. The port test is what sets this list apart from matrixPickList().
        return search.isMatrixEntry(kind, e) &&
               search.matrices().isMatrixPortListed(kind, e.inMapInput);
    });
    return list;
}

InputPickList matrixPickList(const FreeInputSearch& search, ComType kind) {
    InputPickList list;
    list.title = signalTypeName(matrixSignalType(kind));
    list.emptyMessage = notConfiguredMessage(list.title);
    list.candidates =
        candidates(search, [&](const ChannelData& e) { return search.isMatrixEntry(kind, e); });
    return list;
}

}  // namespace vx
