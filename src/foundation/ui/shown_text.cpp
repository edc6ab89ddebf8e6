#include "foundation/ui/shown_text.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace vx {

QString statusPanelShownText(const QString& text, const QFont& font, int width) {
    const QFontMetrics fm(font);
    if (fm.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    const int room = width - fm.horizontalAdvance(ellipsis);
    // The places where a line may break: after a blank, between Chinese characters.
    std::vector<qsizetype> breaks;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size();
         at = finder.toNextBoundary())
        breaks.push_back(at);
    const auto startBefore = [&text](qsizetype at) {
        QString start = text.left(at);
        while (!start.isEmpty() && start.back().isSpace())
            start.chop(1);
        return start;
    };
    // The longest start that ends at a break and fits with the ellipsis (longer starts are
    // never narrower).
    const auto fits = std::partition_point(breaks.begin(), breaks.end(), [&](qsizetype at) {
        return fm.horizontalAdvance(startBefore(at)) <= room;
    });
    if (fits != breaks.begin()) {
        const QString start = startBefore(*(fits - 1));
        if (!start.isEmpty())
            return start + ellipsis;
    }
    // A first word longer than the line is cut where the line ends.
    return fm.elidedText(text, Qt::ElideRight, std::max(0, width));
}

}  // namespace vx
