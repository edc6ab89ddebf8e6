#pragma once
// A prompt service for tests that records every message box and answers questions from a
// script.

#include "foundation/ui/prompt.h"

#include <QStringList>
#include <deque>
#include <vector>

namespace vx::test {

// Prompts: every request is recorded; questions take the next scripted answer (Yes when
// none is left).
class RecordingPrompts : public PromptService {
public:
    PromptButton ask(const PromptRequest& r) override {
        requests.push_back(r);
        if (r.kind != PromptKind::Question)
            return PromptButton::Ok;
        if (answers.empty())
            return PromptButton::Yes;
        const PromptButton a = answers.front();
        answers.pop_front();
        return a;
    }
    QStringList texts() const {
        QStringList t;
        for (const PromptRequest& r : requests)
            t << r.text;
        return t;
    }
    std::vector<PromptRequest> requests;
    std::deque<PromptButton> answers;
};

}  // namespace vx::test
