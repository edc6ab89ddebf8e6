#pragma once
// A user switch closes every tool window the user before left open beside the main window,
// except those marked as outliving it: windows that belong to whoever is on duty rather than
// to the user who opened them (an alarm's picture, a question about a device).

#include <QObject>
#include <QVariant>

namespace vx {

inline constexpr char kOutlivesUserSwitch[] = "vxOutlivesUserSwitch";

inline void markOutlivesUserSwitch(QObject& window) {
    window.setProperty(kOutlivesUserSwitch, true);
}

inline bool outlivesUserSwitch(const QObject& window) {
    return window.property(kOutlivesUserSwitch).toBool();
}

}  // namespace vx
