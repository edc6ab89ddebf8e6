#pragma once
// Trim as the run time of older consoles does it: every character at or below the blank
// (controls included) goes at both ends; stored files and version texts are trimmed so.

#include <QString>
#include <QStringView>

namespace vx {

inline QString delphiTrim(QStringView text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() <= u' ')
        ++start;
    while (end > start && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(start, end - start).toString();
}

}  // namespace vx
