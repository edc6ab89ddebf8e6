#pragma once
// The application's title: the edition's AppName passed through the edition's text
// replacements, or "拼接控制器" (resource text SAppCaption) when the edition names none. Set
// once at start-up; the main window takes it as its caption.

#include <QString>

namespace vx {

class OEMConfig;

QString editionTitle(const OEMConfig& edition);

QString applicationTitle();  // "拼接控制器" until set
void setApplicationTitle(const QString& title);

}  // namespace vx
