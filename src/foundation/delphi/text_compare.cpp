#include "foundation/delphi/text_compare.h"

#include <algorithm>

namespace vx {
namespace {

// Blanks and punctuation in the order of the Windows string sort; they all come before the
// digits, which come before the letters.
constexpr char16_t kSortSymbols[] = u" !\"#$%&()*,./:;?@[\\]^_`{|}~+<=>";
constexpr int kSymbolCount = int(std::size(kSortSymbols)) - 1;

constexpr int kTieWeight = 0x7FFFFFFF;

bool ignoredInWordSort(char16_t c) {
    return c == u'-' || c == u'\'';
}

// The primary weight of a character that counts in the first pass.
int sortWeight(char16_t c) {
    if (c >= u'a' && c <= u'z')
        c = char16_t(c - u'a' + u'A');
    for (int i = 0; i < kSymbolCount; ++i)
        if (kSortSymbols[i] == c)
            return 1 + i;
    if (c >= u'0' && c <= u'9')
        return 1 + kSymbolCount + (c - u'0');
    if (c >= u'A' && c <= u'Z')
        return 1 + kSymbolCount + 10 + (c - u'A');
    if (c < 0x80)  // control characters and anything left of ASCII: before the blank
        return 0;
    return 1 + kSymbolCount + 10 + 26 + c;
}

int comparePass(QStringView a, QStringView b, bool skipIgnored) {
    qsizetype i = 0;
    qsizetype j = 0;
    for (;;) {
        if (skipIgnored) {
            while (i < a.size() && ignoredInWordSort(a[i].unicode()))
                ++i;
            while (j < b.size() && ignoredInWordSort(b[j].unicode()))
                ++j;
        }
        if (i == a.size() || j == b.size())
            return (i == a.size() ? 0 : 1) - (j == b.size() ? 0 : 1);
        // In the tie-break a hyphen or apostrophe weighs more than anything: "coop" before
        // "co-op".
        const int wa = ignoredInWordSort(a[i].unicode()) ? kTieWeight : sortWeight(a[i].unicode());
        const int wb = ignoredInWordSort(b[j].unicode()) ? kTieWeight : sortWeight(b[j].unicode());
        if (wa != wb)
            return wa < wb ? -1 : 1;
        ++i;
        ++j;
    }
}

}  // namespace

int ansiCompareText(QStringView a, QStringView b) {
    const int first = comparePass(a, b, true);
    return first != 0 ? first : comparePass(a, b, false);
}

void ansiSortText(QStringList& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const QString& a, const QString& b) { return ansiCompareText(a, b) < 0; });
}

}  // namespace vx
