#pragma once
// Shows a log row's English action tag and content keywords in the current language: each
// keyword is replaced everywhere, letter case ignored, by its registered text, longer
// keywords before the shorter ones they contain ("WindowCloseAll" before "WindowClose",
// "SubChannel" before "Channel").

#include <QString>

namespace vx {

QString localiseLogAction(const QString& action);
QString localiseLogContent(const QString& content);

}  // namespace vx
