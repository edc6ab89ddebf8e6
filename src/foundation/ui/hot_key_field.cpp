/*
 * Lets Backspace or Delete pressed alone empty the key sequence editor, and passes other key
 * presses to the base class.
 */
#include "foundation/ui/hot_key_field.h"

#include <QKeyEvent>

namespace vx {

HotKeyField::HotKeyField(QWidget* parent) : QKeySequenceEdit(parent) {}

bool HotKeyField::clearsTheField(int key, Qt::KeyboardModifiers modifiers) {
    // Keypad and other modifier bits are masked out, so Delete on the keypad clears too.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return held == Qt::NoModifier && (key == Qt::Key_Backspace || key == Qt::Key_Delete);
}

void HotKeyField::keyPressEvent(QKeyEvent* event) {
    if (clearsTheField(event->key(), event->modifiers())) {
        clear();
        event->accept();
        Q_EMIT editingFinished();
        return;
    }
    QKeySequenceEdit::keyPressEvent(event);
}

}  // namespace vx
