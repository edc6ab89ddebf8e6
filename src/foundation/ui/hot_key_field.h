#pragma once
// The console's hot key field: a key sequence editor in which Backspace or Delete pressed
// alone empty the field (no hot key) instead of becoming the hot key, as they would in a
// plain key sequence editor. With a modifier (Ctrl+Delete) they are keys like any other.

#include <QKeySequenceEdit>

namespace vx {

class HotKeyField : public QKeySequenceEdit {
    Q_OBJECT
public:
    explicit HotKeyField(QWidget* parent = nullptr);

    // Whether a key press empties the field.
    static bool clearsTheField(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace vx
