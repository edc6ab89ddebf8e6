#pragma once
// A source crop as its dialog edits it, and the wall window a crop is previewed on. Plain
// values without widgets, so callers that open the dialog through an interface share them.

#include "foundation/delphi/rect.h"

#include <QString>
#include <functional>

namespace vx {

// A crop: its name and the four margins cut off the source (0..2048 each).
struct SourceCrop {
    QString caption;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    Rect margins() const { return {left, top, right, bottom}; }
    bool operator==(const SourceCrop&) const = default;
};

// The window a crop is previewed on: the crop it had when the dialog opened, and how to put
// a crop on it and send it to the controller.
struct CropPreviewTarget {
    Rect crop;
    bool cropValid = false;
    std::function<void(const Rect& crop, bool valid)> apply;
};

}  // namespace vx
