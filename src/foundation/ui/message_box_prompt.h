#pragma once
// The prompt service of the running console: a modal QMessageBox per request, a
// QInputDialog per text question; a question asked for later is a window-modal box that
// answers when it is closed.

#include "foundation/ui/prompt.h"

namespace vx {

class MessageBoxPromptService : public PromptService {
public:
    PromptButton ask(const PromptRequest& request) override;
    void askLater(const PromptRequest& request, std::function<void(PromptButton)> done) override;
    // A modal QInputDialog.
    std::optional<QString> askText(const TextPromptRequest& request) override;
};

}  // namespace vx
