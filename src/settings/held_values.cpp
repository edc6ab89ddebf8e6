/*
 * Remembers for each control the value it was given and the value it then showed, and compares the
 * second with what it shows now to choose between the held and the shown value.
 */
#include "settings/held_values.h"

#include <QVariant>

namespace vx {

int HeldValues::shownValue(const QWidget* control) {
    return control->property("value").toInt();
}

void HeldValues::show(QWidget* control, int held) {
    kept_.remove(control);  // a change signalled while it takes the value reads it as shown
    control->setProperty("value", held);
    // Stored after the set, so shown is the clamped result: 300 given to a 0..255 slider is kept
    // as held 300, shown 255.
    kept_.insert(control, {held, shownValue(control)});
}

int HeldValues::value(const QWidget* control) const {
    const int shown = shownValue(control);
    const auto it = kept_.constFind(control);
    return it != kept_.cend() && it->shown == shown ? it->held : shown;
}

bool HeldValues::outside(const QWidget* control) const {
    const auto it = kept_.constFind(control);
    return it != kept_.cend() && it->held != it->shown && shownValue(control) == it->shown;
}

int HeldValues::held(const QWidget* control) const {
    const auto it = kept_.constFind(control);
    return it != kept_.cend() ? it->held : shownValue(control);
}

}  // namespace vx
