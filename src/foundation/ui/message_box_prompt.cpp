#include "foundation/ui/message_box_prompt.h"

#include "foundation/ui/prompt_button_texts.h"
#include "foundation/ui/user_switch_marks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <array>
#include <memory>
#include <utility>

namespace vx {
namespace {

constexpr std::array<std::pair<PromptButton, QMessageBox::StandardButton>, 7> kButtons{{
    {PromptButton::Ok, QMessageBox::Ok},
    {PromptButton::Cancel, QMessageBox::Cancel},
    {PromptButton::Yes, QMessageBox::Yes},
    {PromptButton::No, QMessageBox::No},
    {PromptButton::Retry, QMessageBox::Retry},
    {PromptButton::Ignore, QMessageBox::Ignore},
    {PromptButton::Abort, QMessageBox::Abort},
}};

// A box of the request's kind, buttons and texts; the caller shows it.
std::unique_ptr<QMessageBox> promptBoxFor(const PromptRequest& request) {
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (request.kind) {
        case PromptKind::Error:
            icon = QMessageBox::Critical;
            break;
        case PromptKind::Warning:
            icon = QMessageBox::Warning;
            break;
        case PromptKind::Information:
            icon = QMessageBox::Information;
            break;
        case PromptKind::Question:
            icon = QMessageBox::Question;
            break;
    }
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton def = QMessageBox::NoButton;
    for (const auto& [ours, theirs] : kButtons) {
        if (request.buttons & static_cast<int>(ours))
            buttons |= theirs;
        if (request.defaultButton == ours)
            def = theirs;
    }
    const QString caption =
        request.caption.isEmpty() ? promptCaption(request.kind) : request.caption;
    auto owned = std::make_unique<QMessageBox>(icon, caption, request.text, buttons, request.parent);
    QMessageBox& box = *owned;
    if (def != QMessageBox::NoButton)
        box.setDefaultButton(def);
    // A short text ("Done.") makes a box so narrow that window managers cut its title to
    // "...": the box is at least as wide as its title needs.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int titleWidth = box.fontMetrics().horizontalAdvance(caption) + 160;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // Buttons carry the current language's labels.
    for (const auto& [ours, theirs] : kButtons) {
        if (QAbstractButton* b = box.button(theirs))
            b->setText(promptButtonText(ours));
    }
    return owned;
}

PromptButton promptAnswerOf(int answer) {
    for (const auto& [ours, theirs] : kButtons) {
        if (answer == theirs)
            return ours;
    }
    return PromptButton::None;
}

}  // namespace

PromptButton MessageBoxPromptService::ask(const PromptRequest& request) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return request.defaultButton;  // no widgets (console tools): take the default
    return promptAnswerOf(promptBoxFor(request)->exec());
}

void MessageBoxPromptService::askLater(const PromptRequest& request,
                                       std::function<void(PromptButton)> done) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        done(request.defaultButton);
        return;
    }
    PromptRequest owned = request;
    const bool ownerGiven = owned.parent != nullptr;
    if (!ownerGiven)
        owned.parent = laterPromptOwner();
    QMessageBox* box = promptBoxFor(owned).release();
    box->setAttribute(Qt::WA_DeleteOnClose);
    std::erase_if(later_, [](const QPointer<QMessageBox>& b) { return b.isNull(); });
    later_.emplace_back(box);
    QObject::connect(box, &QMessageBox::finished, box,
                     [done = std::move(done)](int answer) { done(promptAnswerOf(answer)); });
    if (ownerGiven) {
        box->open();
        return;
    }
    // Asked by a timer or a device: it stays in front of the console's window, which goes on
    // meanwhile (no modal box on such a path). A question about a device is for whoever is
    // on duty: it stays across a user switch.
    box->setWindowModality(Qt::NonModal);
    markOutlivesUserSwitch(*box);
    box->show();
}

void MessageBoxPromptService::withdrawLater(const QString& text) {
    for (const QPointer<QMessageBox>& box : later_) {
        if (box.isNull() || box->text() != text)
            continue;
        // Its answer is not asked for any more: closed without calling `done`.
        QObject::disconnect(box, &QMessageBox::finished, box, nullptr);
        box->close();
    }
    std::erase_if(later_, [](const QPointer<QMessageBox>& b) { return b.isNull(); });
}

QWidget* laterPromptOwner() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    }
    return nullptr;
}

std::optional<QString> MessageBoxPromptService::askText(const TextPromptRequest& request) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::nullopt;  // no widgets: nobody can type
    QInputDialog dialog(request.parent);
    dialog.setWindowTitle(request.caption.isEmpty() ? promptCaption(PromptKind::Information)
                                                    : request.caption);
    dialog.setLabelText(request.label);
    dialog.setTextValue(request.text);
    dialog.setTextEchoMode(request.masked ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setOkButtonText(promptButtonText(PromptButton::Ok));
    dialog.setCancelButtonText(promptButtonText(PromptButton::Cancel));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

}  // namespace vx
