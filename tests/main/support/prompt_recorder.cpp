/*
 * Puts a recording service in place of the current prompt service. A prompt passes through it to a
 * lambda that stores the request in the shared State and takes the answer from there, while the
 * recorder's methods script and read that same State.
 */
#include "main/support/prompt_recorder.h"

namespace vx::test {
namespace {

class RecordingService : public PromptService {
public:
    using Ask = std::function<PromptButton(const PromptRequest&)>;
    using AskText = std::function<std::optional<QString>(const TextPromptRequest&)>;
    RecordingService(Ask ask, AskText askText)
        : ask_(std::move(ask)), askText_(std::move(askText)) {}
    PromptButton ask(const PromptRequest& r) override { return ask_(r); }
    std::optional<QString> askText(const TextPromptRequest& r) override { return askText_(r); }

private:
    Ask ask_;
    AskText askText_;
};

}  // namespace

// The lambdas hold State weakly. If the service is still held after the recorder is gone, a box
// gets its default button and a text question gets nullopt.
PromptRecorder::PromptRecorder() : state_(std::make_shared<State>()) {
    std::weak_ptr<State> weak = state_;
    previous_ = setPromptService(std::make_shared<RecordingService>(
        [weak](const PromptRequest& r) {
            auto s = weak.lock();
            if (!s)
                return r.defaultButton;
            // Stored before the script runs, so a script that reads shown() finds the current box
            // last.
            s->shown.push_back({r.kind, r.text, r.defaultButton, r.buttons});
            return s->answer ? s->answer(r) : r.defaultButton;
        },
        [weak](const TextPromptRequest& r) -> std::optional<QString> {
            auto s = weak.lock();
            if (!s)
                return std::nullopt;
            s->texts.push_back(r);
            return s->textAnswer;
        }));
}

PromptRecorder::~PromptRecorder() {
    // Nested recorders must end in reverse order, since each puts back the service it found.
    setPromptService(previous_);
}

void PromptRecorder::answerButtons(std::function<PromptButton(const PromptRequest&)> answer) {
    state_->answer = std::move(answer);
}

void PromptRecorder::answerText(std::optional<QString> text) {
    state_->textAnswer = std::move(text);
}

QStringList PromptRecorder::summary() const {
    QStringList out;
    for (const Shown& s : state_->shown) {
        // A kind other than the three named here is written as a question.
        const char* k = s.kind == PromptKind::Error         ? "E:"
                        : s.kind == PromptKind::Warning     ? "W:"
                        : s.kind == PromptKind::Information ? "I:"
                                                            : "Q:";
        out.append(QString::fromLatin1(k) + s.text);
    }
    return out;
}

}  // namespace vx::test
