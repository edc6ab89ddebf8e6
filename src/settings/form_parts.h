#pragma once
// Small builders the settings dialogs share: named buttons, edits, number boxes and sliders,
// and the OK / Cancel row.

class QHBoxLayout;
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

}  // namespace vx::form_parts
