#include "main/wallops/input_freeing.h"

#include "foundation/ui/prompt.h"
#include "main/services/window_dialogs.h"

#include <QStringList>

namespace vx {

namespace {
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
    QStringList captions;
    for (const InputPickCandidate& c : list.candidates)
        captions << c.caption;
    const int index = dialogs_.selectInputChannel(list.title, captions, parent_);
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
    if (index == kDialogOk)
        return {true, nullptr};
    if (index < 0)
        return {};
    return {true, list.candidates[size_t(index)].entry};
}

}  // namespace vx
