#pragma once
// The row that ends most of the console's dialogs: "确定(&O)" and "取消(&C)" at its right end,
// in the current language (the registered texts SBtnDlgOk and SBtnDlgCancel).

#include "foundation/lang/resource_texts.h"

#include <span>

class QBoxLayout;
class QDialog;
class QPushButton;

namespace vx {

// Adds the row to `layout`: "确定(&O)" (the default button, named "btnOK") and "取消(&C)"
// ("btnCancel"), children of `dialog`, connected to its accept() and reject() (a dialog that
// checks or applies on OK overrides accept()).
void addOkCancelRow(QDialog* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel);

// The row's registered texts with their Chinese built-in captions, for the language files.
std::span<const RegisteredText> dialogButtonTexts();

}  // namespace vx
