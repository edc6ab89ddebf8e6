/*
 * Holds the installed extender tool behind a mutex and hands its texts to the language manager.
 * Registering texts and opening the window work on a shared pointer copied under the lock, which
 * keeps the tool alive during the call even if another one is installed meanwhile.
 */
#include "foundation/ui/extender_tool.h"

#include "foundation/lang/const_names.h"
#include "foundation/lang/lang_mgr.h"

#include <QMutex>

namespace vx {
namespace {

constexpr size_t kSharedPackTexts = 16;

QMutex gToolMutex;
std::shared_ptr<ExtenderTool> gTool;

std::shared_ptr<ExtenderTool> currentTool() {
    QMutexLocker lock(&gToolMutex);
    return gTool;
}

}  // namespace

void setExtenderTool(std::shared_ptr<ExtenderTool> tool) {
    {
        // Released before the texts are registered: registerKBConstNames() takes the same
        // non-recursive mutex and would deadlock.
        QMutexLocker lock(&gToolMutex);
        gTool = std::move(tool);
    }
    registerKBConstNames();
    registerKBPackConstNames();
}

ExtenderTool* extenderTool() {
    QMutexLocker lock(&gToolMutex);
    return gTool.get();
}

std::span<const RegisteredText> kbPackConstNames() {
    return packConstNames().first(kSharedPackTexts);
}

void registerKBConstNames() {
    if (const auto tool = currentTool())
        registerLanguageTexts(tool->constNames());
}

void registerKBPackConstNames() {
    registerLanguageTexts(kbPackConstNames());
}

bool showKBMain(QWidget* parent) {
    const auto tool = currentTool();
    return tool && tool->showMain(parent);
}

}  // namespace vx
