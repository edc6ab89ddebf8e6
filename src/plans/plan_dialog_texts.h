#pragma once
// The texts of the plan dialogs, registered with the language manager under their names (the
// keys of the language files), with the built-in Chinese text and the English text the
// language files carry. The step kinds' captions, the user texts and the mode names are the
// plan texts of plan_texts.h.

#include "plans/plan_texts.h"

#include <QString>
#include <span>

namespace vx::plans {

// Every text of the plan dialogs, in registration order.
std::span<const PlanText> planDialogTexts();

// The current language's text of a name of planDialogTexts() (registered on first use).
QString dialogText(const char* name);

}  // namespace vx::plans
