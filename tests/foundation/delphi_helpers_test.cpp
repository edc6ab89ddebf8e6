/*
 * Pins the results of helpers for rounding, number, list and date text, text order, 80-bit floats,
 * colours and rectangles. Several tests walk a table of inputs and expected outputs; others feed
 * one helper's result to its counterpart to show that the pair agrees. The tests share no state,
 * so their order does not matter.
 */
#include "foundation/delphi/color.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/delphi/date_time.h"
#include "foundation/delphi/extended_float.h"
#include "foundation/delphi/number_text.h"
#include "foundation/delphi/rect.h"
#include "foundation/delphi/rounding.h"
#include "foundation/delphi/text_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vx;

// Only an exact half goes to the even neighbour: 2.5 gives 2, yet 2.5001 gives 3. A double holds
// 1e12 + 0.5 exactly, so that case is a true tie as well.
TEST(DelphiRound, HalvesGoToEven) {
    struct Case {
        double in;
        std::int64_t out;
    };
    for (const Case& c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{3.5, 4}, Case{-0.5, 0},
                          Case{-1.5, -2}, Case{-2.5, -2}, Case{2.4999, 2}, Case{2.5001, 3},
                          Case{-2.6, -3}, Case{1e12 + 0.5, 1000000000000}}) {
        EXPECT_EQ(delphiRound(c.in), c.out) << c.in;
    }
    // Truncation cuts toward zero; rounding down would give -3.
    EXPECT_EQ(delphiTrunc(-2.7), -2);
}

TEST(StrToInt, AcceptsWhatTheRunTimeAccepts) {
    struct Case {
        const char16_t* text;
        std::optional<int> value;
    };
    // Hex may fill all 32 bits and is then read as signed, so $FFFFFFFF is -1, while decimal
    // 2147483648 is refused as too large. $100000000 needs a 33rd bit and fails. Blanks are
    // skipped in front but not accepted behind.
    const Case cases[] = {
        {u"0", 0},
        {u"42", 42},
        {u"-42", -42},
        {u"+7", 7},
        {u"  12", 12},
        {u"12 ", std::nullopt},
        {u"$1F", 31},
        {u"0x1f", 31},
        {u"x10", 16},
        {u"$FFFFFFFF", -1},
        {u"-$10", -16},
        {u"2147483647", 2147483647},
        {u"2147483648", std::nullopt},
        {u"-2147483648", std::numeric_limits<int>::min()},
        {u"", std::nullopt},
        {u"abc", std::nullopt},
        {u"$", std::nullopt},
        {u"1.5", std::nullopt},
        {u"$100000000", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strToInt(QString::fromUtf16(c.text)), c.value)
            << QString::fromUtf16(c.text).toStdString();
    }
    EXPECT_EQ(strToIntDef(u"nope", 5), 5);
    EXPECT_EQ(strToInt64(u"9223372036854775807"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(strToInt64(u"-9223372036854775808"), std::numeric_limits<qint64>::min());
    // One past the largest value yields no result instead of wrapping round to a negative number.
    EXPECT_EQ(strToInt64(u"9223372036854775808"), std::nullopt);
}

TEST(FloatToStr, PrintsLikeTheOriginal) {
    EXPECT_EQ(floatToStr(0.0), "0");
    EXPECT_EQ(floatToStr(1.5), "1.5");
    EXPECT_EQ(floatToStr(-0.25), "-0.25");
    EXPECT_EQ(floatToStr(100.0), "100");
    // Fifteen significant digits are printed, fewer than a double can need, so the text does not
    // always read back to the same value.
    EXPECT_EQ(floatToStr(1.0 / 3.0), "0.333333333333333");
    EXPECT_EQ(floatToStr(1e20), "1E20");
    EXPECT_EQ(floatToStr(1e-5), "1E-5");
    EXPECT_EQ(intToHex(255, 2), "FF");
    // The digit count is a minimum, not a limit: -1 keeps all eight digits although two were asked
    // for, and 10 is padded to four.
    EXPECT_EQ(intToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(intToHex(10, 4), "000A");
}

TEST(CommaText, SplitsLikeStringLists) {
    struct Case {
        QString text;
        QStringList fields;
    };
    // Here a blank ends a field just as a comma does, so "Key=val ue" gives two. A trailing comma
    // adds an empty field, but empty text gives none. Inside quotes a doubled quote stands for
    // one, and a missing closing quote lets the field run to the end.
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,,c", {"a", "", "c"}},
        {"a,b,", {"a", "b", ""}},
        {"a b", {"a", "b"}},
        {"  a , b ", {"a", "b"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"\"unterminated", {"unterminated"}},
        {"", {}},
        {",", {"", ""}},
        {"Key=val ue", {"Key=val", "ue"}},
        {QString("a\tb"), {"a", "b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitCommaText(c.text), c.fields) << c.text.toStdString();
    }
}

TEST(CommaText, StrictSplitEndsFieldsAtTheDelimiterOnly) {
    struct Case {
        QString text;
        QStringList fields;
    };
    // Blanks inside a field stay and those around it are dropped, so "  a b , c " gives "a b" and
    // "c". A NUL ends the whole text: the ",c" behind it adds no field.
    const Case cases[] = {
        {"One year,Half a year,One week", {"One year", "Half a year", "One week"}},
        {"  a b , c ", {"a b", "c"}},
        {"a,,c", {"a", "", "c"}},
        {"a,b,", {"a", "b", ""}},
        {"\"a, b\",c", {"a, b", "c"}},
        {"\"say \"\"hi\"\"\" ,x", {"say \"hi\"", "x"}},
        {"\"unterminated, still", {"unterminated, still"}},
        {"", {}},
        {"   ", {}},
        {",", {"", ""}},
        {"All", {"All"}},
        {QString("a b") + QChar(u'\0') + ",c", {"a b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitDelimitedText(c.text), c.fields) << c.text.toStdString();
    // Reads what the joiner writes.
    const QStringList fields = {"x y", "", "a,b", "q\"x"};
    EXPECT_EQ(splitDelimitedText(joinCommaText(fields)), fields);
}

TEST(CommaText, JoinQuotesOnlyWhenNeeded) {
    EXPECT_EQ(joinCommaText({"a", "b c", "d,e", "q\"x", ""}), "a,\"b c\",\"d,e\",\"q\"\"x\",");
    // A single empty field is written as a quoted pair, since bare empty text would read back as
    // no fields at all.
    EXPECT_EQ(joinCommaText({""}), "\"\"");
    EXPECT_EQ(joinCommaText({}), "");
    const QStringList round = {"x y", "", "z"};
    EXPECT_EQ(splitCommaText(joinCommaText({"x y", "z"})), QStringList({"x y", "z"}));
    (void)round;
}

TEST(NameValueLines, FirstMatchWithoutCase) {
    QStringList lines = {"VGA=1", "dvi=2", "VGA=3"};
    EXPECT_EQ(valueOfName(lines, u"vga"), "1");
    EXPECT_EQ(valueOfName(lines, u"DVI"), "2");
    EXPECT_EQ(valueOfName(lines, u"HDMI"), "");
    // Setting rewrites the whole line, so the name takes the caller's spelling: "dvi=2" becomes
    // "Dvi=9". A name not found is appended.
    setValueOfName(lines, u"Dvi", u"9");
    EXPECT_EQ(lines[1], "Dvi=9");
    setValueOfName(lines, u"HDMI", u"4");
    EXPECT_EQ(lines.last(), "HDMI=4");
    // An empty value removes the line instead of leaving "vga=", so the line that was second moves
    // to the front.
    setValueOfName(lines, u"vga", u"");
    EXPECT_EQ(lines.first(), "Dvi=9");
}

TEST(AnsiCompareText, SortsAsStoredListsWereSorted) {
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"10=33", "2=17", -1},  // text, not numbers
        {"1=1", "10=33", -1},   // "=" before the digits
        {"abc", "ABC", 0},      // case ignored
        {"a b", "a1", -1},      // blank before digits
        {"z", "0", 1},          // digits before letters
        {"_x", "a", -1},        // punctuation before letters
        {"co-op", "coop", 1},   // a hyphen counts only when nothing else differs
        {"co-op", "cop", -1},  {"ab", "abc", -1},
        {"", "a", -1},         {"大", "z", 1},  // beyond ASCII after the letters
    };
    for (const auto& c : cases) {
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        // Only the sign of a comparison is checked, so its size is free to vary.
        const auto sign = [](int v) { return (v > 0) - (v < 0); };
        EXPECT_EQ(sign(ansiCompareText(a, b)), c.sign) << c.a << " / " << c.b;
        // The swapped pair must give the opposite sign, as sorting needs a consistent order.
        EXPECT_EQ(sign(ansiCompareText(b, a)), -c.sign) << c.b << " / " << c.a;
    }
    QStringList lines{"2=17", "10=145", "1=1", "9=129"};
    ansiSortText(lines);
    EXPECT_EQ(lines, (QStringList{"1=1", "10=145", "2=17", "9=129"}));
}

TEST(DelphiDateTime, DaysSince1899) {
    EXPECT_DOUBLE_EQ(toDelphiDate(QDate(1899, 12, 30)), 0.0);
    EXPECT_DOUBLE_EQ(toDelphiDate(QDate(2000, 1, 1)), 36526.0);
    EXPECT_DOUBLE_EQ(toDelphiDateTime(QDateTime(QDate(2000, 1, 1), QTime(12, 0))), 36526.5);
    EXPECT_DOUBLE_EQ(toDelphiTime(QTime(8, 0)), 8.0 / 24.0);
    EXPECT_EQ(fromDelphiDateTime(36526.75), QDateTime(QDate(2000, 1, 1), QTime(18, 0)));
    // Before the base date the fraction still counts forward from midnight.
    EXPECT_EQ(fromDelphiDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    // The day and the time are joined by size, not added: day -1 with a quarter day is -1.25,
    // where plain arithmetic would give -0.75.
    EXPECT_DOUBLE_EQ(toDelphiDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    // Days count from Sunday as 1, unlike QDate, whose week starts with Monday as 1.
    EXPECT_EQ(delphiDayOfWeek(QDate(2026, 12, 13)), 1);  // a Sunday
    EXPECT_EQ(delphiDayOfWeek(QDate(2026, 12, 19)), 7);  // a Saturday
}

TEST(DelphiDateTime, FormatLetters) {
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
    struct Case {
        const char* format;
        const char* out;
    };
    // "mm" means minutes after an hour and months elsewhere: "yyyymmddhhmmss" prints 03 for March,
    // then 07 for the minutes. An am/pm mark turns hour 14 into 02, and quoted text is copied
    // without its quotes.
    for (const Case& c : {Case{"yyyymmddhhmmss", "20240305140709"},
                          Case{"yyyy-mm-dd hh:nn:ss", "2024-03-05 14:07:09"},
                          Case{"hh:mm", "14:07"}, Case{"yy/m/d", "24/3/5"},
                          Case{"h:n:s.zzz", "14:7:9.045"}, Case{"hh:nn am/pm", "02:07 pm"},
                          Case{"dddd mmm", "Tuesday Mar"}, Case{"\"at\" hh", "at 14"}}) {
        EXPECT_EQ(formatDelphiDateTime(QString::fromLatin1(c.format), t), c.out) << c.format;
    }
}

TEST(ExtendedFloat, RoundTripsDoublesBitExactly) {
    for (double v : {0.0, 1.0, -1.0, 0.5, 8.0 / 24.0, 45292.3375, 1e300, -1e-300,
                     std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::infinity()}) {
        // The 80-bit form has a wider mantissa and exponent than a double, so even the smallest
        // subnormal fits without loss and equality can be exact.
        EXPECT_EQ(extendedToDouble(doubleToExtended(v)), v) << v;
    }
    // NaN never equals itself, so it can't be part of the loop above.
    EXPECT_TRUE(std::isnan(extendedToDouble(doubleToExtended(std::nan("")))));
}

// The bytes run from low to high: eight of mantissa, then two of exponent and sign. The leading 1
// is stored, unlike in a double, so 1.0 has its top mantissa bit set. For -2.5 the sign bit turns
// exponent 0x4000 into 0xC000, stored as 00 C0.
TEST(ExtendedFloat, KnownByteLayouts) {
    // 1.0: mantissa 0x8000000000000000, exponent 0x3FFF.
    const Extended80 one = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
    EXPECT_EQ(doubleToExtended(1.0), one);
    // -2.5: 1.25 * 2^1 -> mantissa 0xA000000000000000, exponent 0x4000 with the sign.
    const Extended80 m25 = {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0};
    EXPECT_EQ(doubleToExtended(-2.5), m25);
    EXPECT_EQ(extendedToDouble(m25), -2.5);
    // A value beyond the double range becomes infinity.
    const Extended80 huge = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F};
    EXPECT_TRUE(std::isinf(extendedToDouble(huge)));
}

// Names are matched without case, and an unknown one gives no value rather than some default
// colour.
TEST(Colors, NamesHexAndConversions) {
    EXPECT_EQ(colorToString(colors::clRed), "clRed");
    EXPECT_EQ(colorToString(0x123456), "$00123456");
    EXPECT_EQ(stringToColor("clred"), colors::clRed);
    EXPECT_EQ(stringToColor("$000000FF"), 0xFF);
    EXPECT_EQ(stringToColor("clBtnFace"), colors::clBtnFace);
    EXPECT_EQ(stringToColor("bogus"), std::nullopt);
    EXPECT_EQ(toQColor(colors::clRed), QColor(255, 0, 0));
    EXPECT_EQ(fromRrggbb(0xFF0000), colors::clRed);
    EXPECT_EQ(toRrggbb(colors::clBlue), 0x0000FFu);
    EXPECT_EQ(colorToRgb(colors::clBtnFace), rgb(240, 240, 240));
}

// Right and bottom lie just outside the rectangle, so the width is 110 - 10 = 100 and x = 110 is
// not contained. QRect takes a width and height instead, hence the different numbers.
TEST(RectType, LeftTopRightBottomSemantics) {
    const Rect r(10, 20, 110, 70);
    EXPECT_EQ(r.width(), 100);
    EXPECT_EQ(r.height(), 50);
    EXPECT_TRUE(r.contains(10, 20));
    EXPECT_FALSE(r.contains(110, 20));
    EXPECT_FALSE(r.contains(10, 70));
    EXPECT_EQ(r.toQRect(), QRect(10, 20, 100, 50));
    EXPECT_EQ(Rect::fromQRect(QRect(10, 20, 100, 50)), r);
    // Takes the larger left and top and the smaller right and bottom: 100, 60, 110, 70.
    EXPECT_EQ(r.intersected(Rect(100, 60, 200, 200)), Rect(100, 60, 110, 70));
    // Rectangles that only share an edge give the default Rect, not a strip of zero width at x =
    // 110.
    EXPECT_EQ(r.intersected(Rect(110, 20, 200, 70)), Rect());
    EXPECT_EQ(r.united(Rect()), r);
    EXPECT_EQ(Rect(50, 50, 10, 10).normalized(), Rect(10, 10, 50, 50));
    EXPECT_TRUE(Rect(5, 5, 5, 9).isEmpty());
}
