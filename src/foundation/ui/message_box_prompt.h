#pragma once
// The prompt service of the running console: a modal QMessageBox per request, a
// QInputDialog per text question; a question asked for later answers when its box is
// closed: window-modal over the parent it names, else a box that does not block, kept in
// front of the console's main window (laterPromptOwner).

#include "foundation/ui/prompt.h"

#include <QMessageBox>
#include <QPointer>
#include <vector>

namespace vx {

// The console's visible main window, which owns a box asked for later without a parent (none
// before it shows).
QWidget* laterPromptOwner();

class MessageBoxPromptService : public PromptService {
public:
    PromptButton ask(const PromptRequest& request) override;
    void askLater(const PromptRequest& request, std::function<void(PromptButton)> done) override;
    // Closes the open boxes asked for later with this text, unanswered.
    void withdrawLater(const QString& text) override;
    // A modal QInputDialog.
    std::optional<QString> askText(const TextPromptRequest& request) override;

private:
    std::vector<QPointer<QMessageBox>> later_;  // the boxes asked for later (closed: null)
};

}  // namespace vx
