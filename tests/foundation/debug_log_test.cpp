// The debug log keeps each entry on one line, whatever bytes a device put into its text.
#include "foundation/app/debug_log.h"
#include "foundation/app/log_bytes.h"

#include <gtest/gtest.h>
#include <QStringList>

namespace vx {
namespace {

// A Qt message handler is a plain function pointer and can carry no captured state, so the
// collected lines live in a global that writeOne empties before each call.
QStringList gLines;
void collectLine(QtMsgType, const QMessageLogContext&, const QString& text) {
    gLines << text;
}

// What one debugLog call wrote, without the "[Tag] date time " head.
struct Written {
    QString tagPart;
    QString textPart;
};

// Routes one debugLog call through collectLine and splits the line it wrote. The handler is
// process-wide, so the previous one goes back before any check can return early.
Written writeOne(const QString& tag, const QString& text) {
    gLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectLine);
    debugLog(tag, text);
    qInstallMessageHandler(previous);
    EXPECT_EQ(gLines.size(), 1);
    // EXPECT_EQ lets the function go on after a failure, so an empty list must be caught here
    // before first() is called on it.
    if (gLines.isEmpty())
        return {};
    const QString& line = gLines.first();
    // The first "] " ends the tag, so a tag under test must not hold that pair itself. For "[Net]
    // 2026-01-01 00:00:00 x", close is 4: mid(1, 3) gives "Net" and the text starts at 4 + 2 + 20
    // = 26.
    const qsizetype close = line.indexOf(QLatin1String("] "));
    // "yyyy-MM-dd HH:mm:ss " follows the tag.
    return {line.mid(1, close - 1), line.mid(close + 2 + 20)};
}

struct EscapeCase {
    const char* what;
    QString received;
    QString written;
};

TEST(DebugLog, TextFromDevicesIsWrittenAsOneLineWithControlsEscaped) {
    // Control characters become two hex digits, separators and direction marks four. The
    // fromLatin1 text gives its length, 9, and the NUL is added as a QChar afterwards.
    const EscapeCase cases[] = {
        {"plain text stays", QStringLiteral("reply 01 OK"), QStringLiteral("reply 01 OK")},
        {"Chinese stays readable", QStringLiteral("通道 3 名称：大门口"),
         QStringLiteral("通道 3 名称：大门口")},
        {"a forged entry after a line feed",
         QStringLiteral("name\n[Login] 2026-01-01 00:00:00 admin logged in"),
         QStringLiteral("name\\n[Login] 2026-01-01 00:00:00 admin logged in")},
        {"carriage return and tab", QStringLiteral("a\r\nb\tc"), QStringLiteral("a\\r\\nb\\tc")},
        {"other C0 bytes, NUL and DEL", QString::fromLatin1("x\x01y\x1B[2Jz\x7F", 9) + QChar(0),
         QStringLiteral("x\\x01y\\x1B[2Jz\\x7F\\x00")},
        {"C1 controls", QString(QChar(0x85)) + QChar(0x9B) + u'k', QStringLiteral("\\x85\\x9Bk")},
        {"line and paragraph separators", QStringLiteral("a") + QChar(0x2028) + u'b' + QChar(0x2029),
         QStringLiteral("a\\u2028b\\u2029")},
        {"direction overrides", QString(QChar(0x202E)) + u"gpj.exe" + QChar(0x2066),
         QStringLiteral("\\u202Egpj.exe\\u2066")},
        {"a backslash is doubled so an escape cannot be forged", QStringLiteral("C:\\n\\x0A"),
         QStringLiteral("C:\\\\n\\\\x0A")},
        {"a replacement character from undecodable bytes stays",
         QStringLiteral("bad ") + QChar(QChar::ReplacementCharacter),
         QStringLiteral("bad ") + QChar(QChar::ReplacementCharacter)},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs through the escaper alone and then through debugLog, so a log call that
        // skipped the escaping would fail even with a correct escaper.
        EXPECT_EQ(escapeLogText(c.received), c.written);
        const Written w = writeOne(QStringLiteral("Net"), c.received);
        EXPECT_EQ(w.tagPart, QStringLiteral("Net"));
        EXPECT_EQ(w.textPart, c.written);
    }
}

// A peer's bytes: valid UTF-8 reads as text, every other byte shows as its value, and a long
// answer is cut with a mark.
TEST(DebugLog, BytesFromPeersAreShownEscapedAndCut) {
    struct Case {
        const char* what;
        QByteArray received;
        qsizetype maxBytes;
        QString written;
    };
    // The limit counts received bytes, not written characters. "ab同" is five bytes, 61 62 E5 90
    // 8C; a limit of 3 leaves E5 without the rest of its character, so it shows as \xE5 before the
    // dots. Arrays holding a NUL need an explicit length, or they would end at it.
    const Case cases[] = {
        {"plain text", "filename:x.dat", 80, QStringLiteral("filename:x.dat")},
        {"Chinese in UTF-8", QStringLiteral("同步").toUtf8(), 80, QStringLiteral("同步")},
        {"bytes that are no UTF-8", QByteArray("\xFF\xFEok\xC0\xAF", 6), 80,
         QStringLiteral("\\xFF\\xFEok\\xC0\\xAF")},
        {"GBK text is no UTF-8", QByteArray("\xB4\xF3\xC3\xC5"), 80,  // "大门"
         QStringLiteral("\\xB4\\xF3\\xC3\\xC5")},
        {"a surrogate's encoding is no character", QByteArray("\xED\xA0\x80"), 80,
         QStringLiteral("\\xED\\xA0\\x80")},
        {"controls and a backslash", QByteArray("a\r\n\x1B\\b", 6), 80,
         QStringLiteral("a\\r\\n\\x1B\\\\b")},
        {"NUL", QByteArray("a\0b", 3), 80, QStringLiteral("a\\x00b")},
        {"cut", QByteArray(100, 'z'), 8, QStringLiteral("zzzzzzzz...")},
        {"cut inside a character", QStringLiteral("ab同").toUtf8(), 3,
         QStringLiteral("ab\\xE5...")},
        {"nothing", QByteArray(), 80, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(escapeLogBytes(c.received, c.maxBytes), c.written);
    }
}

TEST(DebugLog, TheTagIsEscapedAndSecretsAreStillMasked) {
    // The tag holds "[" but no "] ", so writeOne still finds the real end of the tag.
    const Written tagged = writeOne(QStringLiteral("Box\n[Fake"), QStringLiteral("x"));
    EXPECT_EQ(tagged.tagPart, QStringLiteral("Box\\n[Fake"));
    // A password pair split over lines is masked before the line break is escaped.
    const Written masked =
        writeOne(QStringLiteral("Decoder"), QStringLiteral("rtsp://u:cam-pw@h/1\r\nnext"));
    EXPECT_FALSE(masked.textPart.contains(QStringLiteral("cam-pw"))) << masked.textPart.toStdString();
    // The text after the line break must survive: masking may take the password but not the rest
    // of the message.
    EXPECT_TRUE(masked.textPart.endsWith(QStringLiteral("\\r\\nnext")));
}

}  // namespace
}  // namespace vx
