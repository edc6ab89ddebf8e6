#pragma once
// Small builders the settings dialogs share: named buttons, edits, number boxes and sliders,
// the OK / Cancel row, and the two lines of a dialog that reads the controller.

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QWidget;

namespace vx::form_parts {

QPushButton* button(const char16_t* caption, const char* name, QWidget* parent);
QLineEdit* lineEdit(const char* name, QWidget* parent);
QSpinBox* spinBox(const char* name, int min, int max, QWidget* parent);
QSlider* slider(const char* name, int min, int max, QWidget* parent);
// The two buttons at the right of a row, OK the default button.
QHBoxLayout* okCancelRow(QPushButton* ok, QPushButton* cancel);
// "正在与控制器通讯……" ("lblBusy"), hidden (its room kept): shown while a read of the
// controller runs.
QLabel* busyLine(QWidget* parent);
// The note of a dialog that would read the controller when there is none to read from (demo
// mode) ("lblNothingToRead"), hidden: shown instead of values that were never read.
QLabel* nothingToReadNote(QWidget* parent);

}  // namespace vx::form_parts
