#pragma once
// Text order as lists sorted by older consoles hold it: the Windows string sort of a Chinese
// (PRC) system, which Delphi's AnsiCompareText and case-insensitive sorted string lists use.
// Letter case is ignored; blanks and punctuation sort before digits, digits before letters
// ("10=33" before "2=17", "1=1" before "10=33"); a hyphen or an apostrophe counts only when
// the texts are otherwise equal. Characters beyond ASCII follow the letters in code point
// order.

#include <QStringList>
#include <QStringView>

namespace vx {

// Negative, zero or positive as a sorts before, equal to or after b.
int ansiCompareText(QStringView a, QStringView b);

// Sorts in place by ansiCompareText (equal texts keep their order).
void ansiSortText(QStringList& list);

}  // namespace vx
