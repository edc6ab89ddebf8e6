#pragma once
// The prompt service of the running console: a modal QMessageBox per request.

#include "foundation/ui/prompt.h"

namespace vx {

class MessageBoxPromptService : public PromptService {
public:
    PromptButton ask(const PromptRequest& request) override;
};

}  // namespace vx
