/*
 * Feeds SOAP request bytes to decodeRequest and looks at the variant it returns, a SoapCall or a
 * SoapFault, by taking out the expected alternative with std::get_if. Arguments are checked by
 * their position in the operation's parameter list, numbers in `i` and texts in `s`. The writing
 * side is checked by reading its output back, answers and faults with Qt's XML reader and requests
 * with decodeRequest itself. No server or network takes part, and the tests share no state.
 */
#include "remote/soap_codec.h"

#include <gtest/gtest.h>
#include <QXmlStreamReader>

namespace vx::remote {
namespace {

// The body goes in as it is, so a caller escapes its own markup. Envelope and Body already take
// two levels of nesting, which the depth cases below count on.
QByteArray envelope(const QByteArray& body) {
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<s:Body>" + body + "</s:Body></s:Envelope>";
}

TEST(SoapCodec, DecodesOperationAndTypedArgumentsByName) {
    // The arguments come in another order than the parameters, under a foreign namespace, with
    // blanks around a number and with one unknown name. Only the names may decide the slot:
    // AHeight is sent first and lands in args[6].
    const auto decoded = decodeRequest(envelope(
        "<x:CreateWindow xmlns:x=\"urn:any\"><AHeight>360</AHeight><AChannel> 2 </AChannel>"
        "<AWndId>-1</AWndId><Extra>9</Extra></x:CreateWindow>"));
    const SoapCall* call = std::get_if<SoapCall>(&decoded);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->spec->op, Op::CreateWindow);
    // The size follows the operation's parameters, not the four elements sent.
    ASSERT_EQ(call->args.size(), 7u);
    EXPECT_EQ(call->args[0].i, -1);
    EXPECT_EQ(call->args[1].i, 2);
    EXPECT_EQ(call->args[2].i, 0);  // missing: 0
    EXPECT_EQ(call->args[6].i, 360);
}

TEST(SoapCodec, DecodesStringsAsSentAndSkipsHeaders) {
    // The header's element must not be taken for the operation. Unlike the number above, the text
    // keeps its outer blanks, and its entities are resolved once.
    const auto decoded = decodeRequest(
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header><a>1</a>"
        "</s:Header><s:Body><SaveScene><ASceneName> a &amp; &lt;b&gt; </ASceneName>"
        "<ASceneId>4</ASceneId></SaveScene></s:Body></s:Envelope>");
    const SoapCall* call = std::get_if<SoapCall>(&decoded);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->args[1].s, QStringLiteral(" a & <b> "));
}

TEST(SoapCodec, RefusesWhatIsNotACallWithAClientFault) {
    const struct {
        const char* what;
        QByteArray body;
        // A fragment of the fault's text; the empty one of "cut off" matches whatever the parser
        // says. That case keeps 90 bytes, which end inside the Body start tag. 4294967297 is 2^32
        // + 1 and would pass as scene 1 if it were merely truncated to 32 bits.
        const char* says;
    } cases[] = {
        {"not xml", "no xml here", "Malformed XML"},
        {"other root", "<Envelope><Body/></Envelope>", "Not a SOAP"},
        {"empty body", envelope(""), "No operation"},
        {"unknown operation", envelope("<Format/>"), "Unknown operation: Format"},
        {"letter case", envelope("<recallscene/>"), "Unknown operation"},
        {"bad integer", envelope("<RecallScene><ASceneId>1x</ASceneId></RecallScene>"),
         "ASceneId is not a valid xsd:int"},
        {"integer beyond 32 bits",
         envelope("<RecallScene><ASceneId>4294967297</ASceneId></RecallScene>"), "xsd:int"},
        {"twice", envelope("<RecallScene><ASceneId>1</ASceneId><ASceneId>2</ASceneId></RecallScene>"),
         "given twice"},
        {"dtd",
         "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY a \"aaaa\">]><s:Envelope "
         "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"/>",
         "Document type"},
        {"cut off", envelope("<RecallScene><ASceneId>1</ASceneId>").left(90), ""},
    };
    for (const auto& c : cases) {
        const auto decoded = decodeRequest(c.body);
        const SoapFault* fault = std::get_if<SoapFault>(&decoded);
        ASSERT_NE(fault, nullptr) << c.what;
        EXPECT_EQ(fault->code, SoapFault::Code::Client) << c.what;
        EXPECT_TRUE(fault->text.contains(QLatin1String(c.says))) << c.what << ": "
                                                                  << fault->text.toStdString();
    }
}

// An argument nested 100,000 deep once overflowed the stack of the server's thread.
TEST(SoapCodec, RefusesDeepOrCrowdedDocumentsWithAFaultAndReadsNestedArgumentsWithinTheBound) {
    const auto nested = [](int levels, const QByteArray& inner) -> QByteArray {
        return QByteArray("<a>").repeated(levels) + inner + QByteArray("</a>").repeated(levels);
    };
    // Envelope, Body, SaveScene and ASceneName are four levels, so 60 nested elements reach the
    // permitted 64 and 61 go one beyond. The 64-level case also shows that text inside nested
    // elements joins the text around them: "x" within and "y" after give "xy". The 5000 siblings
    // stay shallow and exceed only the bound on elements.
    const struct {
        const char* what;
        QByteArray body;
        const char* says;  // empty: decodes, with ASceneName "xy"
    } cases[] = {
        {"argument 100,000 deep",
         envelope("<SaveScene><ASceneName>" + nested(100000, "x") + "</ASceneName></SaveScene>"),
         "deeper than 64"},
        {"unknown argument 100,000 deep",
         envelope("<SaveScene><Other>" + nested(100000, "") + "</Other></SaveScene>"),
         "deeper than 64"},
        {"header 100,000 deep",
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header>" +
             nested(100000, "") + "</s:Header></s:Envelope>",
         "deeper than 64"},
        {"65 levels", envelope("<SaveScene><ASceneName>" + nested(61, "x") + "</ASceneName></SaveScene>"),
         "deeper than 64"},
        {"64 levels",
         envelope("<SaveScene><ASceneName>" + nested(60, "x") + "y</ASceneName></SaveScene>"), ""},
        {"many elements",
         envelope("<SaveScene><ASceneName>x" + QByteArray("<b/>").repeated(5000) +
                  "y</ASceneName></SaveScene>"),
         "more than 4096 elements"},
    };
    for (const auto& c : cases) {
        const auto decoded = decodeRequest(c.body);
        if (*c.says == 0) {
            const SoapCall* call = std::get_if<SoapCall>(&decoded);
            ASSERT_NE(call, nullptr) << c.what;
            EXPECT_EQ(call->args[1].s, QStringLiteral("xy")) << c.what;
            continue;
        }
        const SoapFault* fault = std::get_if<SoapFault>(&decoded);
        ASSERT_NE(fault, nullptr) << c.what;
        EXPECT_EQ(fault->code, SoapFault::Code::Client) << c.what;
        EXPECT_TRUE(fault->text.contains(QLatin1String(c.says))) << c.what << ": "
                                                                  << fault->text.toStdString();
    }
}

TEST(SoapCodec, ReadingStopsWhenAskedTo) {
    // Set before the reading starts, so even this well-formed request has to end as a fault
    // instead of a call.
    std::atomic_bool stop{true};
    const auto decoded =
        decodeRequest(envelope("<RecallScene><ASceneId>1</ASceneId></RecallScene>"), &stop);
    EXPECT_NE(std::get_if<SoapFault>(&decoded), nullptr);
}

TEST(SoapCodec, AnswerTextsSurviveAnXmlParserUnchanged) {
    const OperationSpec& spec = operationSpec(Op::GetAllScenes);
    const QString lines = QStringLiteral("1,\"a<b>&c\"\r\n2,x\r\n");
    const QByteArray out = encodeResponse(spec, SoapValue::ofInt(2), {SoapValue::ofString(lines)});
    // An XML parser turns a bare CR LF into LF, so the CR has to travel as a character reference
    // for the text to come back unchanged.
    EXPECT_TRUE(out.contains("&#13;\n")) << out.constData();
    QXmlStreamReader r(out);
    QString read;
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("AScenes"))
            read = r.readElementText();
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    EXPECT_EQ(read, lines);
}

TEST(SoapCodec, CharactersXmlCannotCarryBecomeReplacementCharacters) {
    // The literal is split because "\x01b" would be read as one hexadecimal escape.
    EXPECT_EQ(xmlSafeText(QStringLiteral("a\x01" "b")), QStringLiteral("a\uFFFDb"));
    EXPECT_EQ(xmlSafeText(QString(QChar(0xD800))), QString(QChar(0xFFFD)));
    // Outside the basic plane, hence two surrogates in a QString. A valid pair must stay, while
    // the lone surrogate above is replaced.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(xmlSafeText(emoji), emoji);
    // The fault's text holds a control character that XML 1.0 forbids; unless encodeFault replaces
    // it, the reader below ends with an error.
    const QByteArray fault = encodeFault({SoapFault::Code::Server, QStringLiteral("x\x02y")});
    QXmlStreamReader r(fault);
    while (!r.atEnd())
        r.readNext();
    EXPECT_FALSE(r.hasError());
}

TEST(SoapCodec, RequestsAClientWritesDecodeToTheSameCall) {
    const OperationSpec& spec = operationSpec(Op::SaveScene);
    // The line break and the markup must survive both escaping and parsing, so this fails if the
    // two directions disagree on either.
    const QByteArray request =
        encodeRequest(spec, {SoapValue::ofInt(9), SoapValue::ofString(QStringLiteral("a\r\n<b>"))});
    const auto decoded = decodeRequest(request);
    const SoapCall* call = std::get_if<SoapCall>(&decoded);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->args[0].i, 9);
    EXPECT_EQ(call->args[1].s, QStringLiteral("a\r\n<b>"));
}

}  // namespace
}  // namespace vx::remote
