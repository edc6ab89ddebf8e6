#pragma once
// The keyboard-mouse extender tool as the console sees it: its translatable texts, which join
// the language manager's registered texts when the tool is installed, and its management
// window, which the main window opens modally. The tool installs itself with
// setExtenderTool at start; a build without it has no window to open.

#include "foundation/lang/resource_texts.h"

#include <memory>
#include <span>

class QWidget;

namespace vx {

class ExtenderTool {
public:
    virtual ~ExtenderTool() = default;
    // The tool's own resource texts (account, network, file-transfer and firmware texts).
    virtual std::span<const RegisteredText> constNames() const = 0;
    // Creates the management window, shows it modally and frees it; true only when it
    // closed with the OK result.
    virtual bool showMain(QWidget* parent) = 0;
};

// Installs the tool (nullptr: none) and registers its two lists of texts.
void setExtenderTool(std::shared_ptr<ExtenderTool> tool);
ExtenderTool* extenderTool();

// The component-pack texts the tool shares with the console: the first 16 of the console's
// pack list.
std::span<const RegisteredText> kbPackConstNames();
// Register the tool's texts, resp. its pack texts, and translate every registered text
// again. Without a tool the tool's own list is empty.
void registerKBConstNames();
void registerKBPackConstNames();

// Opens the tool's window; false when no tool is installed.
bool showKBMain(QWidget* parent = nullptr);

}  // namespace vx
