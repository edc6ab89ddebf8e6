#pragma once
// The current language of the operator, kept per user in the product's settings ([Option]
// CurrentLangID, an LCID), and the start-up and switching of languages.

#include <QLocale>

namespace vx {

// The stored LCID; when none is stored, the system's default LCID.
int getCurLangID();
// Stores the operator's choice, also as the product's last language (startupLanguageId).
// The settings file that could not be written; empty when both were stored.
QString setCurLangID(int lcid);

// The language of what the console says before it has read a data root, or when it cannot
// read one (a refused command line, a data root that is not there, no display): the language
// the operator last chose in a console on this system account, else the system's language.
// Reads no data root.
int startupLanguageId();
// True for the LCIDs of Chinese (China, Taiwan, Hong Kong, Macau, Singapore).
bool isChineseLanguage(int lcid);

// The Windows language identifier (LCID) of a locale; 1033 for locales without one here.
int lcidOfLocale(const QLocale& locale);
// The locale of an LCID of that list; C for others.
QLocale localeOfLcid(int lcid);

// Qt's own texts (the file dialogs' titles and buttons, the standard context menus) in the
// language `lcid` names, from Qt's translations when the system has them; otherwise Qt's
// English. Without an application object nothing happens.
void applyQtTranslations(int lcid);

// Start-up: lists the languages below the data root's "Lang" folder (only those of the
// edition's list when it has one), hooks the edition's text replacements, picks the stored
// language (else English, else none), translates the registered texts and reads the version
// text.
void initLanguages();
// For a start that cannot use its data root (it cannot be made or read): the language files
// of `langFolder` (the installed first-start set), in the start-up language.
void initLanguagesFrom(const QString& langFolder);

// Switches to the language at `index` of the manager's list and stores its LCID; open forms
// follow. False when the language cannot be loaded. A choice that cannot be stored is told
// (refusedFileNotices()) and holds for this run.
bool changeLanguage(int index);

}  // namespace vx
