/*
 * Runs delphiFormat over small tables that share one argument list each, covering argument
 * indexes, width, precision and number forms. A directive that finds no fitting argument stays in
 * the result as it was written.
 */
#include "foundation/delphi/format_text.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(DelphiFormat, Directives) {
    struct Case {
        QString format;
        QString expected;
    };
    // Arguments "VGA", 7.
    const Case withText[] = {
        {QString::fromUtf16(u"%s输入%d"), QString::fromUtf16(u"VGA输入7")},
        {QStringLiteral("%1:d-%0:s"), QStringLiteral("7-VGA")},
        {QStringLiteral("%x"), QStringLiteral("%x")},              // a text is no number
        {QStringLiteral("%s %d %d"), QStringLiteral("VGA 7 %d")},  // missing argument
        {QStringLiteral("%d"), QStringLiteral("%d")},              // type mismatch stays
        {QStringLiteral("%q"), QStringLiteral("%q")},
        {QStringLiteral("100%"), QStringLiteral("100%")},
        {QStringLiteral("%.2s"), QStringLiteral("VG")},
    };
    const QString name = QStringLiteral("VGA");
    for (const Case& c : withText)
        EXPECT_EQ(delphiFormat(c.format, {name, 7}), c.expected) << c.format.toStdString();
    // Arguments 7, 7.
    const Case numbers[] = {
        {QStringLiteral("%d%%"), QStringLiteral("7%")},
        {QStringLiteral("[%4d][%-4d]"), QStringLiteral("[   7][7   ]")},
        {QStringLiteral("%.3d"), QStringLiteral("007")},
    };
    // One argument may stay unused, as in "%d%%". Width 4 pads 7 with three spaces, on the right
    // after a minus sign; precision 3 fills with zeros to 007.
    for (const Case& c : numbers)
        EXPECT_EQ(delphiFormat(c.format, {7, 7}), c.expected) << c.format.toStdString();
    // %u shows -1 as an unsigned 32-bit number, 2^32 - 1; %x gives capital digits without a
    // prefix.
    EXPECT_EQ(delphiFormat(QStringLiteral("%d|%u|%x"), {-12, -1, 255}),
              QStringLiteral("-12|4294967295|FF"));
    EXPECT_EQ(delphiFormat(QStringLiteral("(%d.1-%d.%d)"), {1, 1, 16}),
              QStringLiteral("(1.1-1.16)"));
}
