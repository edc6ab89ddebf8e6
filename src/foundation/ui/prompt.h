#pragma once
// Every message box of the console goes through this one interface, so tests answer the
// questions and nothing blocks on a modal box. The default service shows QMessageBox;
// tests install a scripted one.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace vx {

enum class PromptKind { Error, Warning, Information, Question };

enum class PromptButton {
    None = 0,
    Ok = 1,
    Cancel = 2,
    Yes = 4,
    No = 8,
    Retry = 16,
    Ignore = 32,
    Abort = 64
};

struct PromptRequest {
    PromptKind kind = PromptKind::Information;
    QString caption;  // empty: the kind's caption ("错误", "警告", "提示")
    QString text;
    int buttons = static_cast<int>(PromptButton::Ok);  // PromptButton flags
    PromptButton defaultButton = PromptButton::Ok;
    QWidget* parent = nullptr;
};

// A one-line text question (a name, a password) with OK and Cancel.
struct TextPromptRequest {
    QString caption;
    QString label;
    QString text;         // the initial text
    bool masked = false;  // password entry: the typed characters are not shown
    QWidget* parent = nullptr;
};

class PromptService {
public:
    virtual ~PromptService() = default;
    virtual PromptButton ask(const PromptRequest& request) = 0;
    // The same question without waiting for the answer: `done` gets it later, on this
    // thread. For questions raised by a timer, a device completion or a remote caller, whose
    // path must not stop in a modal box. A service that answers at once (a test's) calls
    // `done` before returning.
    virtual void askLater(const PromptRequest& request, std::function<void(PromptButton)> done) {
        done(ask(request));
    }
    // Takes back every question asked for later with this text that is still open, for one
    // that no longer holds (a lost link that answers again): it goes away unanswered and its
    // `done` is never called. A service that answers at once has nothing open.
    virtual void withdrawLater(const QString& text) { (void)text; }
    // The typed text on OK, nullopt on Cancel. A service that does not ask for text answers
    // Cancel.
    virtual std::optional<QString> askText(const TextPromptRequest& request) {
        return std::nullopt;
    }
};

// The current service; the message-box one unless another was installed.
PromptService& prompts();
// Installs a service (nullptr: back to message boxes). Returns the previous one.
std::shared_ptr<PromptService> setPromptService(std::shared_ptr<PromptService> service);

// The caption of a kind in the current language: "错误", "警告" or "提示" built in.
QString promptCaption(PromptKind kind);

// The four kinds of box the console uses.
void showError(const QString& text, QWidget* parent = nullptr);
void showWarning(const QString& text, QWidget* parent = nullptr);
void showInformation(const QString& text, QWidget* parent = nullptr);
// Yes/no question; true for Yes.
bool askYesNo(const QString& text, bool defaultYes = true, QWidget* parent = nullptr);
// A text question through the current service.
std::optional<QString> askText(const TextPromptRequest& request);

// A service that answers from functions and records nothing else; handy in tests. Without a
// text function every text question is cancelled.
class FunctionPromptService : public PromptService {
public:
    using TextAnswer = std::function<std::optional<QString>(const TextPromptRequest&)>;
    explicit FunctionPromptService(std::function<PromptButton(const PromptRequest&)> answer,
                                   TextAnswer textAnswer = {})
        : answer_(std::move(answer)), textAnswer_(std::move(textAnswer)) {}
    PromptButton ask(const PromptRequest& request) override { return answer_(request); }
    std::optional<QString> askText(const TextPromptRequest& request) override {
        return textAnswer_ ? textAnswer_(request) : std::nullopt;
    }

private:
    std::function<PromptButton(const PromptRequest&)> answer_;
    TextAnswer textAnswer_;
};

}  // namespace vx
