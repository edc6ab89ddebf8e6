#pragma once
// What an action says when the feature behind it is not part of this build.

#include <QString>

class QWidget;

namespace vx {

// "该功能在当前版本中不可用。" (a registered resource text, so languages translate it).
QString featureNotAvailableText();
// The information box with that text.
void showFeatureNotAvailable(QWidget* parent = nullptr);

}  // namespace vx
