#pragma once
// Records every prompt the code under test shows and answers it: message boxes with the
// scripted button (the default button unless told), text questions with the scripted text
// (Cancel unless told). Installed for its lifetime; the previous service comes back after.

#include "foundation/ui/prompt.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vx::test {

class PromptRecorder {
public:
    PromptRecorder();
    ~PromptRecorder();
    PromptRecorder(const PromptRecorder&) = delete;
    PromptRecorder& operator=(const PromptRecorder&) = delete;

    void answerButtons(std::function<PromptButton(const PromptRequest&)> answer);
    void answerText(std::optional<QString> text);

    struct Shown {
        PromptKind kind;
        QString text;
        PromptButton defaultButton;
        int buttons;
    };
    const std::vector<Shown>& shown() const { return state_->shown; }
    const std::vector<TextPromptRequest>& textQuestions() const { return state_->texts; }
    // "E:text", "W:text", "I:text", "Q:text" per box, in order.
    QStringList summary() const;

private:
    struct State {
        std::vector<Shown> shown;
        std::vector<TextPromptRequest> texts;
        std::function<PromptButton(const PromptRequest&)> answer;
        std::optional<QString> textAnswer;
    };
    std::shared_ptr<State> state_;
    std::shared_ptr<PromptService> previous_;
};

}  // namespace vx::test
