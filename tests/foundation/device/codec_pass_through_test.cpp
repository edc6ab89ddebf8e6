/*
 * Checks the exchange that carries a JSON message as base64 inside a TMSG line and decodes the
 * answer. ScriptedChannel stands in for the link: it keeps the frames sent, answers from a script
 * and supplies the clock used to measure the wait. A failed exchange returns an empty reply, and
 * its reasons are read from monitorDataList, which the tests share, so each test that reads it
 * clears it first.
 */
#include "foundation/device/codec_pass_through.h"
#include "foundation/device/scripted_channel.h"
#include "foundation/monitor/monitor_data_list.h"
#include "foundation/text/gbk_codec.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

// Base64 has no comma, so the payload stays one item of the comma-separated line.
QByteArray answerLine(const QByteArray& json) {
    return "TMSG,1,2," + json.toBase64();
}

// Flattens each record to "kind|data", decoding the data from GBK so that it compares as text.
QStringList monitorTexts() {
    QStringList out;
    for (const MonitorRecord& r : monitorDataList().records())
        out.append(r.kindText + u'|' + gbk::decode(r.data));
    return out;
}

}  // namespace

TEST(CodecPassThrough, WrapsTheMessageAndDecodesTheAnswer) {
    test::ScriptedChannel ch;
    const QByteArray answer = R"({"MsgType":301,"Param":{}})";
    ch.answer({answerLine(answer), "TMSG,OK"});
    const QByteArray json = R"({"MsgType":300})";
    EXPECT_EQ(CodecPassThrough(ch).sendTMsg(json, 1, 2), answer);
    EXPECT_EQ(ch.sent, QByteArrayList{"<TMSG,1,2," + json.toBase64() + ">"});
    // Zero shows that no exclusive hold on the link is left over after the exchange.
    EXPECT_EQ(ch.exclusiveDepth, 0);
}

TEST(CodecPassThrough, ALongMessageGoesAsOneUnbrokenLine) {
    const QByteArray json = "{\"x\":\"" + QByteArray(400, 'a') + "\"}";
    const QByteArray frame = passThroughFrame(3, 1, json);
    EXPECT_FALSE(frame.contains('\r'));
    EXPECT_FALSE(frame.contains('\n'));
    // "<TMSG,3,1," has ten characters, so index 9 is its last comma, and size - 10 characters from
    // there stop just before ">". By default fromBase64 skips characters outside its alphabet, so
    // the comma does no harm. The offset holds only for one-digit numbers.
    EXPECT_EQ(QByteArray::fromBase64(frame.mid(9, frame.size() - 10)), json);
}

TEST(CodecPassThrough, RetriesOnceAndRecordsEveryFailure) {
    struct Case {
        const char* name;
        // Gets the number of the send, starting at 1, so a case can stay silent first and answer
        // later.
        std::function<QByteArrayList(int sendNo)> answers;
        QByteArray reply;
        int sends;
        QStringList records;
    };
    const QByteArray ok = R"({"MsgType":301})";
    // Only silence leads to a second send. A refusal or an unreadable answer ends the exchange
    // after one, because the other side did reply.
    const Case cases[] = {
        {"answers the second send",
         [&](int n) {
             return n == 2 ? QByteArrayList{answerLine(ok), "TMSG,OK"} : QByteArrayList{};
         },
         ok,
         2,
         {"<-透传指令|1 读取超时(4s)."}},
        {"never answers",
         [](int) { return QByteArrayList{}; },
         QByteArray(),
         2,
         {"<-透传指令|1 读取超时(4s).", "<-透传指令|2 读取超时(4s).", "<-透传指令|2次重发失败."}},
        {"refuses",
         [](int) { return QByteArrayList{"ERR"}; },
         QByteArray(),
         1,
         {"<-透传指令|返回值 <Err>."}},
        {"no JSON",
         [](int) {
             return QByteArrayList{answerLine("hello"), "TMSG,OK"};
         },
         QByteArray(),
         1,
         {"<-解析JSON出错|hello"}},
        // The error record of an empty answer has no data, so the monitor keeps nothing.
        {"too few items",
         [](int) {
             return QByteArrayList{"TMSG,1", "TMSG,OK"};
         },
         QByteArray(),
         1,
         {}},
    };
    for (const Case& c : cases) {
        test::ScriptedChannel ch;
        int sendNo = 0;
        ch.script = [&](const QByteArray&) { return c.answers(++sendNo); };
        // Records left by an earlier case would otherwise show up in this one's comparison.
        monitorDataList().clear();
        const qint64 start = ch.clock.nowMs();
        EXPECT_EQ(CodecPassThrough(ch).sendTMsg("{}", 1, 1), c.reply) << c.name;
        EXPECT_EQ(ch.sent.size(), c.sends) << c.name;
        EXPECT_EQ(monitorTexts(), c.records) << c.name;
        // Picks the case where both sends go unanswered: two waits of 4 s make at least 8000 ms on
        // the channel's clock.
        if (c.reply.isEmpty() && c.sends == 2) {
            EXPECT_GE(ch.clock.nowMs() - start, 8000) << c.name;  // about 8 s on the link
        }
    }
}

TEST(CodecPassThrough, BusyLinkAndFailedSendAreRecorded) {
    test::ScriptedChannel ch;
    ch.linkFree = false;
    monitorDataList().clear();
    EXPECT_EQ(CodecPassThrough(ch).sendTMsg("{}", 1, 1), QByteArray());
    // The list is not cleared between the two calls, so the final check also covers the order of
    // their records.
    ch.linkFree = true;
    ch.sendOk = false;
    EXPECT_EQ(CodecPassThrough(ch).sendTMsg("{}", 1, 1), QByteArray());
    EXPECT_EQ(monitorTexts(), (QStringList{"<-透传指令|控制卡忙.", "<-透传指令|发送失败."}));
}

TEST(CodecPassThrough, AccountsInAnUnreadableAnswerAreMaskedInTheRecord) {
    test::ScriptedChannel ch;
    // The payload is not valid JSON, so its text goes into the error record, where the password
    // must not appear.
    ch.answer({answerLine(R"("Password":"abc", broken)"), "TMSG,OK"});
    monitorDataList().clear();
    EXPECT_EQ(CodecPassThrough(ch).sendTMsg("{}", 1, 1), QByteArray());
    ASSERT_EQ(monitorDataList().count(), 1);
    EXPECT_FALSE(monitorDataList().at(0).data.contains("abc"));
}

TEST(CodecPassThrough, DecoderCardAddress) {
    struct Case {
        QByteArray answer;
        QString ip;
    };
    // An address is returned only for type 117 with an array in Param; an empty array, another
    // type or a plain object gives empty text.
    const Case cases[] = {
        {R"({"MsgType":117,"Param":[{"IP":"10.0.0.7","Mask":"255.0.0.0"}]})", "10.0.0.7"},
        {R"({"MsgType":117,"Param":[]})", ""},
        {R"({"MsgType":119,"Param":[{"IP":"10.0.0.7"}]})", ""},
        {R"({"MsgType":117,"Param":{"IP":"10.0.0.7"}})", ""},
    };
    for (const Case& c : cases) {
        test::ScriptedChannel ch;
        ch.answer({answerLine(c.answer), "TMSG,OK"});
        EXPECT_EQ(CodecPassThrough(ch).getDecoderCardIP(2, 1), c.ip) << c.answer.data();
        // The request must be the same whatever the answer turns out to be. The offsets work as in
        // the long-message test, as 2 and 1 are single digits.
        EXPECT_EQ(QByteArray::fromBase64(ch.sent[0].mid(9, ch.sent[0].size() - 10)),
                  QByteArray(R"({"MsgType":116,"Param":{"EthId":[0]}})"));
    }
}
