#pragma once
// Every message box of the console goes through this one interface, so tests answer the
// questions and nothing blocks on a modal box. The default service shows QMessageBox;
// tests install a scripted one.

#include <QString>
#include <functional>
#include <memory>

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

class PromptService {
public:
    virtual ~PromptService() = default;
    virtual PromptButton ask(const PromptRequest& request) = 0;
};

// The current service; the message-box one unless another was installed.
PromptService& prompts();
// Installs a service (nullptr: back to message boxes). Returns the previous one.
std::shared_ptr<PromptService> setPromptService(std::shared_ptr<PromptService> service);

// The caption of a kind: "错误", "警告" or "提示".
QString promptCaption(PromptKind kind);

// The four kinds of box the console uses.
void showError(const QString& text, QWidget* parent = nullptr);
void showWarning(const QString& text, QWidget* parent = nullptr);
void showInformation(const QString& text, QWidget* parent = nullptr);
// Yes/no question; true for Yes.
bool askYesNo(const QString& text, bool defaultYes = true, QWidget* parent = nullptr);

// A service that answers from a function and records nothing else; handy in tests.
class FunctionPromptService : public PromptService {
public:
    explicit FunctionPromptService(std::function<PromptButton(const PromptRequest&)> answer)
        : answer_(std::move(answer)) {}
    PromptButton ask(const PromptRequest& request) override { return answer_(request); }

private:
    std::function<PromptButton(const PromptRequest&)> answer_;
};

}  // namespace vx
