/*
 * Reads the modifier keys by querying the window system at each call, so changes since the last
 * handled event count.
 */
#include "wall/key_state.h"

#include <QGuiApplication>

namespace vx {

bool ctrlKeyDown() {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool altKeyDown() {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

ShiftStateNow getShiftStateNow() {
    return {QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons()};
}

}  // namespace vx
