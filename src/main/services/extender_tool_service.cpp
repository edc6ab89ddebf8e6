/*
 * Gives the extender tool its two hooks, an administrator right check on the asking widget and the
 * caller's monitor callback, then registers it.
 */
#include "main/services/extender_tool_service.h"

#include "extender/extender_tool_impl.h"
#include "main/rights/rights_checks.h"

namespace vx {

void installExtenderTool(std::function<void(QWidget*)> showMonitor) {
    extender::ExtenderToolHooks hooks;
    hooks.isAdmin = [](QWidget* parent) { return checkRight(Right::Admin, parent); };
    hooks.showMonitor = std::move(showMonitor);
    setExtenderTool(extender::makeExtenderTool(std::move(hooks)));
}

}  // namespace vx
