#pragma once
// The extender tool as the console installs it (foundation's ExtenderTool): its texts and
// its window, opened with the settings of the moment.

#include "foundation/ui/extender_tool.h"

#include <functional>
#include <memory>

class QWidget;

namespace vx::extender {

struct ExtenderToolHooks {
    // Whether the current user is an administrator (the function shows a refusal).
    std::function<bool(QWidget*)> isAdmin;
    // Opens the communications monitor.
    std::function<void(QWidget*)> showMonitor;
};

std::shared_ptr<ExtenderTool> makeExtenderTool(ExtenderToolHooks hooks);

}  // namespace vx::extender
