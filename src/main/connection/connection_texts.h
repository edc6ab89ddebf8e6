#pragma once
// The texts the controller connection shows, in the current language.

#include "main/look/shell_texts.h"
#include "settings/settings_texts.h"

#include <QString>

namespace vx::connection_text {

// "不支持的设备类型 ...": the console goes on in demo mode.
inline QString unsupportedDevice() {
    return shellText("SConnUnsupportedDevice");
}
inline QString readFailed() {
    return settings_text::readFailed();
}
// The read failed; OK opens the communication settings, Cancel enters demo mode.
inline QString readFailedOfferDemo() {
    return settings_text::readFailedOffer();
}
inline QString notSupported() {
    return settings_text::notSupported();
}
// The controller's local network port could not be opened (`port` the first port tried).
inline QString localPortUnusable(int port) {
    return shellText("SConnLocalPortUnusable").arg(port);
}

// The controller panel of the status bar while no controller answered the connection
// (demo mode, an unsupported device): no controller id is shown as if connected.
inline QString noController() {
    return shellText("SConnNoController");
}

// The controller did not answer the read of its wall group set-up: the wall groups known
// before stay and every user's group limits keep counting; it is asked again.
inline QString groupSetupUnread() {
    return shellText("SConnGroupSetupUnread");
}
// The same for a user none of whose wall groups is known yet: he is shown no wall until the
// controller answers.
inline QString groupSetupUnreadNoWall() {
    return shellText("SConnGroupSetupUnreadNoWall");
}
// The set-up was read again after it went unanswered.
inline QString groupSetupReadAgain() {
    return shellText("SConnGroupSetupReadAgain");
}

// The hot-standby switch asked for while the console is busy: nothing was switched.
inline QString standbySwitchBusy() {
    return shellText("SConnStandbySwitchBusy");
}

}  // namespace vx::connection_text
