#pragma once
// The window lines of a wall's scene as the controller lists them (its current windows as
// scene 0, a stored scene under its number): one line per window, then the closing line.
// Where the controller knows the second reply format the lines also carry the crop.

#include "foundation/delphi/rect.h"

#include <QString>
#include <optional>

namespace vx {

// One window line: "word,id,channel,left,top,right,bottom[,sub-channel[,crop l,t,r,b]]".
struct ReadBackWindow {
    int wndId = 0;
    int channel = 0;
    int subChannel = 0;
    Rect rect;
    bool cropped = false;  // the line carries a crop with an area
    Rect crop;
};

// The window a line describes; nullopt for a line that is too short, not numeric, has no
// window id above 0, a channel outside 0..255, a rectangle without area or coordinates far
// beyond any wall.
std::optional<ReadBackWindow> parseWindowLine(const QString& line);

}  // namespace vx
