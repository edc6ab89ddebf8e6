/*
 * Holds the one prompt service of the process and the helpers that ask through it. Each helper
 * fills a PromptRequest and hands it to whatever service prompts() returns at that moment, so a
 * newly installed service takes effect from the next question.
 */
#include "foundation/ui/prompt.h"

#include "foundation/lang/resource_texts.h"
#include "foundation/lang/text_table.h"
#include "foundation/ui/message_box_prompt.h"

#include <QMutex>

namespace vx {
namespace {

QMutex gPromptMutex;
std::shared_ptr<PromptService> gService;

}  // namespace

PromptService& prompts() {
    // The lock covers only the lookup, so a box open in ask() does not block other callers. The
    // returned reference does not keep the service alive: whoever replaces it must hold the old
    // pointer while it may be in use.
    QMutexLocker lock(&gPromptMutex);
    if (!gService)
        gService = std::make_shared<MessageBoxPromptService>();
    return *gService;
}

std::shared_ptr<PromptService> setPromptService(std::shared_ptr<PromptService> service) {
    QMutexLocker lock(&gPromptMutex);
    // Null when no service was installed or created yet; a null passed in makes the next prompts()
    // create the message-box one.
    auto previous = std::move(gService);
    gService = std::move(service);
    return previous;
}

QString promptCaption(PromptKind kind) {
    switch (kind) {
        case PromptKind::Error:
            return registeredOrBuiltInEnglish("SCnError", "Error");
        case PromptKind::Warning:
            return registeredOrBuiltInEnglish("SCnWarning", "Warning");
        case PromptKind::Information:
            return registeredOrBuiltInEnglish("SCnInformation", "Information");
        case PromptKind::Question:
            return registeredOrBuiltInEnglish("SCnQuestion", "Confirm");
    }
    return {};
}

static void showKind(PromptKind kind, const QString& text, QWidget* parent) {
    PromptRequest r;
    r.kind = kind;
    r.text = text;
    r.parent = parent;
    prompts().ask(r);
}

void showError(const QString& text, QWidget* parent) {
    showKind(PromptKind::Error, text, parent);
}
void showWarning(const QString& text, QWidget* parent) {
    showKind(PromptKind::Warning, text, parent);
}
void showInformation(const QString& text, QWidget* parent) {
    showKind(PromptKind::Information, text, parent);
}

bool askYesNo(const QString& text, bool defaultYes, QWidget* parent) {
    PromptRequest r;
    r.kind = PromptKind::Question;
    r.text = text;
    r.buttons = static_cast<int>(PromptButton::Yes) | static_cast<int>(PromptButton::No);
    r.defaultButton = defaultYes ? PromptButton::Yes : PromptButton::No;
    r.parent = parent;
    // Any answer but Yes counts as No, PromptButton::None included.
    return prompts().ask(r) == PromptButton::Yes;
}

std::optional<QString> askText(const TextPromptRequest& request) {
    return prompts().askText(request);
}

}  // namespace vx
