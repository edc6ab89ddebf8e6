#pragma once
// The language box of the main window and the main window's own translation. Items: the
// language's name, " - " and its native name ("台湾" given as "中国台湾"). The main window
// keeps every action's, ribbon tab's and bar's designed caption; a switch first goes back
// to them and then takes the new language's texts ("TFrmMain.<name>.Caption" and ".Hint"),
// so a key the new language lacks shows the designed text again.

#include <QString>
#include <QStringList>

namespace vx {

class LangMgr;
class MainWindow;
struct LanguageInfo;

// The native name of a language identifier (LCID); empty when unknown.
QString nativeLanguageName(int lcid);
// The box's item of a language.
QString languageItemText(const LanguageInfo& language);
QStringList languageItems(const LangMgr& manager);
// The index of the language the fixed two-item box ("中文", "English") asks for: the
// language with id 1033 for "English", 2052 for anything else; 0 when none matches.
int fixedLanguageIndex(const LangMgr& manager, bool english);

// The current language's "TFrmMain.<name>.Caption", else the designed caption (for items made
// after the main window was translated).
QString mainWindowCaption(const QString& name, const QString& designed);

// Translates the main window's actions, ribbon tabs and bars into the current language.
void translateMainWindow(MainWindow& window, const LangMgr& manager);
// Translates what the features put into the navigation groups (lists, buttons, check boxes);
// the window does it again when it first shows, after every feature has put its panel there.
void translateNavigationContents(MainWindow& window, const LangMgr& manager);

}  // namespace vx
