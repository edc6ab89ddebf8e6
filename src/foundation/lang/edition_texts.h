#pragma once
// Texts that depend on the edition and the current language.

#include <QString>

namespace vx {

// The edition's text replacements for the current language: "{%S%}" placeholders filled from
// the edition's extra language information, for the current language's LCID ("2052" when no
// language is current).
QString translateOEMText(const QString& text);

// The text with every pair of the edition's ModifyStrings applied in order (old text
// replaced by new text everywhere, letter case significant).
QString applyModifyStrings(const QString& text);

}  // namespace vx
