/*
 * Checks a text one code point at a time and stops at the first one that is not clean; an empty
 * text counts as clean.
 */
#include "foundation/text/clean_text.h"

#include <QChar>

namespace vx {
namespace {

bool isCleanCodePoint(char32_t c) {
    if (c == QChar::ReplacementCharacter || QChar::isNonCharacter(c))
        return false;
    switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            return true;
    }
}

}  // namespace

bool isCleanText(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        char32_t point = c.unicode();
        // A valid pair is joined and its second half skipped. A lone half keeps its own value and
        // fails by its surrogate category.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            point = QChar::surrogateToUcs4(c, text[++i]);
        if (!isCleanCodePoint(point))
            return false;
    }
    return true;
}

}  // namespace vx
