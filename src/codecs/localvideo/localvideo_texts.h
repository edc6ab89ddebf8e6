#pragma once
// The texts of the local video window, the camera control and playback panels, and the
// joystick: names (the language files' keys), the built-in Chinese and the English.

#include "foundation/lang/text_table.h"

#include <QString>
#include <span>

namespace vx::codecs {

std::span<const TranslatedText> localVideoTexts();
// The current language's text of a name of the table.
QString localVideoText(const char* name);

// The name of a playback action 0..7 as its button shows it.
QString playbackActionName(int action);
// The operator text of a stream media server's playback status: empty for 0 (success),
// `lastError` for the client's local failure.
QString playbackStatusText(int status, const QString& lastError);

}  // namespace vx::codecs
