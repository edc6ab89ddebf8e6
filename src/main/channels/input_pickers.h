#pragma once
// When every input that could carry a source is in use, the operator picks a wall window to
// give up. These functions list the candidates: per entry, the caption of the first window
// that shows it, with the title of the pick and the message shown when there is none. The
// pick dialogs and the closing of windows belong to the wall window operations.

#include "foundation/settings/com_type.h"

#include <QString>
#include <vector>

namespace vx {

class ChannelData;
class FreeInputSearch;
struct DecSourceInfo;

struct InputPickCandidate {
    QString caption;  // of the first window that shows the entry
    ChannelData* entry = nullptr;
};

struct InputPickList {
    QString title;
    std::vector<InputPickCandidate> candidates;
    // Shown instead of a pick when there are no candidates.
    QString emptyMessage;
};

// Decoder inputs on the wall (that can take the source, when one is given); title "DECODER".
InputPickList decoderPickList(const FreeInputSearch& search, const DecSourceInfo* source);
// VNC inputs on the wall; title "VNC". The empty message is the decoder one.
InputPickList vncPickList(const FreeInputSearch& search);
// Matrix entries of the kind on the wall whose matrix input is a listed cascade port; title
// the display name of the pair's other kind.
InputPickList matrixLinkPickList(const FreeInputSearch& search, ComType kind);
// Matrix entries of the kind on the wall; title the display name of the kind's signal type.
InputPickList matrixPickList(const FreeInputSearch& search, ComType kind);

}  // namespace vx
