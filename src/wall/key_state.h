#pragma once
// The keyboard and mouse button state at this moment (not from an event).

#include <QFlags>
#include <Qt>

namespace vx {

bool ctrlKeyDown();
bool altKeyDown();

struct ShiftStateNow {
    Qt::KeyboardModifiers keys;
    Qt::MouseButtons buttons;
};
ShiftStateNow getShiftStateNow();

}  // namespace vx
