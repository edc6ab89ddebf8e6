#pragma once
// Translates a form's texts from the current language. Keys are the form's class name, the
// control's object name and the property joined by ".": "TFrmLogin.btnOK.Caption". The
// form's own title is "<class>.Caption". Properties: Caption (labels, buttons, group boxes),
// Hint (tool tips), Items (combo box items, comma text), Columns (tree headers, comma text).
// Menu items and other actions of the form take Caption and Hint the same way, and a tab
// page's Caption is its tab's text.
// A key the language lacks leaves the text as it is.

#include "foundation/lang/text_inventory.h"

#include <QString>
#include <vector>

class QWidget;

namespace vx {

class LangMgr;

// The class name used in language-file keys: "T" followed by the class's own name without
// its namespace (the names the language files have always used).
QString translationClassName(const QWidget* form);

void translateForm(QWidget* form, const QString& className, const LangMgr& manager);

// The texts of a form that translateForm() translates, with the keys it uses and the texts
// the form shows now: the title, captions of named labels, buttons, group boxes and tab
// pages, the items of named combo boxes whose every item needs a translation (a fixed list,
// comma text), header columns of named trees (comma text), captions of named actions. Only
// texts that need a translation are listed.
std::vector<TextEntry> formTextEntries(QWidget* form, const QString& className);

}  // namespace vx
