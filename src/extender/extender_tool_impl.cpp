/*
 * Connects the extender window to the console's tool interface: makeExtenderTool wraps the
 * console's hooks, and each showMain reads the settings file anew, so entries stored since the
 * last opening take effect.
 */
#include "extender/extender_tool_impl.h"

#include "extender/extender_settings.h"
#include "extender/extender_texts.h"
#include "extender/extender_window.h"

namespace vx::extender {
namespace {

class KmExtenderTool final : public ExtenderTool {
public:
    explicit KmExtenderTool(ExtenderToolHooks hooks) : hooks_(std::move(hooks)) {}

    std::span<const RegisteredText> constNames() const override {
        return extenderRegisteredTexts();
    }

    bool showMain(QWidget* parent) override {
        ExtenderWindowOptions options;
        options.settings = loadExtenderSettings();
        // The hooks are copied, not moved, because the tool can be opened again and needs them
        // then.
        options.isAdmin = hooks_.isAdmin;
        options.showMonitor = hooks_.showMonitor;
        return showExtenderWindow(std::move(options), parent);
    }

private:
    ExtenderToolHooks hooks_;
};

}  // namespace

std::shared_ptr<ExtenderTool> makeExtenderTool(ExtenderToolHooks hooks) {
    return std::make_shared<KmExtenderTool>(std::move(hooks));
}

}  // namespace vx::extender
