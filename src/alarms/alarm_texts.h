#pragma once
// The texts of alarm linkage and local video, registered with the language manager under
// their names (the keys of the language files), with the built-in Chinese text and the
// English text the language files carry. A language file's text whose "%d"/"%s" directives
// do not match the built-in text's is not used: the built-in text stays, so a damaged
// translation can never make a formatted line fail or show a wrong value.

#include "foundation/lang/text_table.h"

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <span>

namespace vx::alarms {

using AlarmText = TranslatedText;

// The alarm message texts, in registration order.
std::span<const AlarmText> alarmMessageTexts();
// The alarm dialogs' and the pop-up's own texts (captions, labels).
std::span<const AlarmText> alarmDialogTexts();

// Registers both tables (once; later calls do nothing).
void registerAlarmTexts();

// The current text of a name of either table.
QString alarmText(const char* name);
// The current text filled with the arguments ("%d", "%s" in order).
QString alarmFormat(const char* name, std::initializer_list<QVariant> args);

// What a mail that could not be sent says: "邮件通知出错：" with the reason the mail gave, or
// "邮件通知出错" alone when it gave none.
QString mailFailureText(const QString& reason);

// The directives of a format text ("%d", "%s", ... in order, "%%" left out), e.g. "ds".
QString formatDirectives(const QString& text);

// The text of an alarm type code of the host SDKs ("sAlarm_CN_<code>"); codes without a
// text of their own give "未识别报警，代码：%d" filled with the code.
QString alarmTypeText(int code);

}  // namespace vx::alarms
