#pragma once
// Translates a form's texts from the current language. Keys are the form's class name, the
// control's object name and the property joined by ".": "TFrmLogin.btnOK.Caption". The
// form's own title is "<class>.Caption". Properties: Caption (labels, buttons, group boxes),
// Hint (tool tips), Items (combo box items, comma text), Columns (tree headers, comma text).
// Menu items and other actions of the form take Caption and Hint the same way, and a tab
// page's Caption is its tab's text.
// A control without a name key in the language (an unnamed one, or a key the language lacks)
// is translated by its text's own key: the built-in text itself ("确定(&O)=&OK"), line
// breaks written "<BR>". The built-in text is remembered, so a later switch looks it up
// again. A text the language has no key for is left as it is. A combo box over a model the
// form's code set (page numbers, rows of data) is left to that code: only a box's own items
// are translated, at a cost that grows with its items alone.

#include "foundation/lang/language_file.h"
#include "foundation/lang/text_inventory.h"

#include <QString>
#include <span>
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
// A control whose texts its form's code sets in the language (a status that changes, a text
// with a number in it, a sign that is no word): left alone by translateForm and not listed.
void keepOwnText(QWidget* control);
// The same for the form's title.
void keepOwnTitle(QWidget* form);

// Unnamed controls' texts are listed by their own keys, and so are place-holders, suffixes,
// table headers and the items of unnamed fixed lists.
std::vector<TextEntry> formTextEntries(QWidget* form, const QString& className);

// The key of a text by itself: trimmed, line breaks as "<BR>", "=" as "<EQ>".
QString textKey(const QString& text);

// A built-in text in the current language by its own key; itself when the language has none
// (for texts a widget draws or a model gives: headers, items).
QString textInLanguage(const QString& builtIn);

// The items of a list entry (Items, Columns): split at commas only, so an item may hold
// blanks ("One year,Half a year"); an item holding a comma is quoted.
QStringList listEntryItems(QStringView value);

// "<own key>=<text>" for each text of `entries` the file holds neither by the entry's key nor
// by the text's own key (each item of a comma-text list by its own).
QStringList missingFormTexts(std::span<const TextEntry> entries, const LanguageFile& file);

}  // namespace vx
