/*
 * Shapes a reason so that it can stand as its own sentence after another one.
 */
#include "foundation/lang/reason_text.h"

namespace vx {

QString reasonAsSentence(const QString& reason) {
    QString out = reason.trimmed();
    if (out.isEmpty())
        return out;
    if (out.front().unicode() < 0x80 && out.front().isLower())
        out.front() = out.front().toUpper();
    const QChar last = out.back();
    // Only ASCII endings get a full stop: "disk full" becomes "Disk full.", while "disk full!"
    // gains just its capital and a Chinese ending stays.
    if (last.unicode() < 0x80 && (last.isLetterOrNumber() || last == u')' || last == u']' ||
                                  last == u'"' || last == u'\''))
        out += u'.';
    return out;
}

QString sentenceWithReason(const QString& sentence, const QString& reason,
                           const QString& separator) {
    const QString told = reasonAsSentence(reason);
    return told.isEmpty() ? sentence : sentence + separator + told;
}

}  // namespace vx
