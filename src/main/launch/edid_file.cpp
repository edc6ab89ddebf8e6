/*
 * Tells which signal types accept an EDID and joins the hex text of an EDID file into one string.
 */
#include "main/launch/edid_file.h"

#include <QRegularExpression>
#include <QStringList>

namespace vx {

bool takesEdid(SignalType type) {
    switch (type) {
        case SignalType::DVI:
        case SignalType::HDMI:
        case SignalType::DP:
        case SignalType::HDMI4K:
        case SignalType::DDVI:
        case SignalType::DPII:
        case SignalType::DP4K:
            return true;
        default:
            return false;
    }
}

QString edidHexFromText(const QString& text) {
    // "\r\n" stands first so that it counts as one break; as two, it would shift the header count.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = text.split(lineBreak);
    QString hex;
    // A line "00 | FF FF | x" adds "FFFF"; one without "|" adds nothing.
    for (qsizetype i = 3; i < lines.size(); ++i) {
        QString line = lines[i];
        line.remove(u' ');
        line.remove(u'\t');
        const QStringList fields = line.split(u'|');
        if (fields.size() >= 2)
            hex += fields[1];
    }
    return hex;
}

}  // namespace vx
