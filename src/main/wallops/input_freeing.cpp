/*
 * Reduces two different dialogs to one number that both pickers understand: an index into the
 * candidates, -1 for no choice, or kDialogOk. The pickers answer an empty list themselves and call
 * choose only for a filled one. In the dialog mode windows are closed by the callback while the
 * dialog is open; otherwise pickWindow closes them afterwards.
 */
#include "main/wallops/input_freeing.h"

#include "foundation/ui/prompt.h"
#include "main/channels/channel_data.h"
#include "main/services/not_available.h"
#include "main/services/window_dialogs.h"

#include <QList>

namespace vx {

namespace {
// Negative like a cancel, so callers must test for it before they test index < 0.
constexpr int kDialogOk = -2;
}

int InputFreeing::choose(const InputPickList& list) {
    if (useCloseDlg_) {
        const bool ok =
            hooks_.inputSrcSelForm &&
            hooks_.inputSrcSelForm(list.title, list.candidates, [this](ChannelData* entry) {
                if (hooks_.closeInputWindows)
                    hooks_.closeInputWindows(entry);
            });
        return ok ? kDialogOk : -1;
    }
    if (!dialogs_.available()) {
        showFeatureNotAvailable(parent_);
        return -1;
    }
    // Rows keep the order of the candidates, so the chosen row is also the candidate's index.
    QList<InputPortRow> ports;
    for (const InputPickCandidate& c : list.candidates)
        ports.append(
            {c.caption, c.entry ? c.entry->channel : 0, c.entry ? c.entry->subChannel : 0});
    const int index = dialogs_.selectInputChannel(list.title, ports, parent_);
    return index >= 0 && index < int(list.candidates.size()) ? index : -1;
}

bool InputFreeing::pickWindow(const InputPickList& list) {
    if (list.candidates.empty()) {
        showInformation(list.emptyMessage, parent_);
        return false;
    }
    const int index = choose(list);
    if (index == kDialogOk)
        return true;
    if (index < 0)
        return false;
    if (hooks_.closeInputWindows)
        hooks_.closeInputWindows(list.candidates[size_t(index)].entry);
    return true;
}

MatrixPick InputFreeing::pickMatrixWindow(const InputPickList& list) {
    if (list.candidates.empty()) {
        showInformation(list.emptyMessage, parent_);
        return {};
    }
    const int index = choose(list);
    // The dialog does not say which input was chosen, so the caller gets retry without an entry.
    if (index == kDialogOk)
        return {true, nullptr};
    if (index < 0)
        return {};
    return {true, list.candidates[size_t(index)].entry};
}

}  // namespace vx
