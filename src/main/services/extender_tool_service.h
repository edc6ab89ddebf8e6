#pragma once
// Installs the keyboard-mouse extender tool (when it is part of the build) with the console's
// administrator check and communications monitor.

#include <functional>

class QWidget;

namespace vx {

void installExtenderTool(std::function<void(QWidget*)> showMonitor);

}  // namespace vx
