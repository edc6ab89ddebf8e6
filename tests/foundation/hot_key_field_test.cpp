// The hot key field of the scene manager, the plan list and the controller list: Backspace
// and Delete pressed alone empty it instead of becoming the hot key; with a modifier, and
// every other key, they are recorded.

#include "foundation/ui/hot_key_field.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTest>

namespace vx {
namespace {

TEST(HotKeyField, BackspaceAndDeleteAloneEmptyTheField) {
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* left;  // the field's hot key afterwards
    } cases[] = {
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, ""},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, ""},
        {"Delete of the number pad", Qt::Key_Delete, Qt::KeypadModifier, ""},
        {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier, "Ctrl+Backspace"},
        {"Alt+Delete", Qt::Key_Delete, Qt::AltModifier, "Alt+Del"},
        {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier, "Shift+Del"},
        {"Ctrl+F6", Qt::Key_F6, Qt::ControlModifier, "Ctrl+F6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HotKeyField field;
        field.show();
        field.setKeySequence(QKeySequence(QStringLiteral("Ctrl+F5")));
        QSignalSpy changed(&field, &QKeySequenceEdit::keySequenceChanged);
        QSignalSpy finished(&field, &QKeySequenceEdit::editingFinished);
        field.setFocus();
        QTest::keyClick(&field, c.key, c.modifiers);
        // The editor ends a recorded key after a moment of no further key.
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, 5000));
        EXPECT_EQ(field.keySequence().toString(QKeySequence::PortableText), QLatin1String(c.left));
        EXPECT_GE(changed.count(), 1);
    }
}

TEST(HotKeyField, AnEmptyFieldStaysEmptyOnBackspace) {
    HotKeyField field;
    field.show();
    field.setFocus();
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::qWait(1500);  // longer than the editor waits for a second key
    EXPECT_TRUE(field.keySequence().isEmpty());
}

}  // namespace
}  // namespace vx
