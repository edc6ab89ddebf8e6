#pragma once
// The prompt service of the running console: a modal QMessageBox per request, a
// QInputDialog per text question.

#include "foundation/ui/prompt.h"

namespace vx {

class MessageBoxPromptService : public PromptService {
public:
    PromptButton ask(const PromptRequest& request) override;
    // A modal QInputDialog.
    std::optional<QString> askText(const TextPromptRequest& request) override;
};

}  // namespace vx
