// Codec pass-through: JSON in Base64 for the card at a controller channel, answered from the
// table, the card's address or the codec the messages are passed on to.

#include "emulator_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vx::emu::test {
namespace {

class PassThrough : public EmulatorTest {
protected:
    QByteArray frame(int slot, int port, const QByteArray& json) {
        return QStringLiteral("<TMSG,%1,%2,%3>")
            .arg(slot)
            .arg(port)
            .arg(QString::fromLatin1(json.toBase64()))
            .toLatin1();
    }
    // The answer's JSON, or empty when the reply is not a data line and the closing line.
    QByteArray answer(const QStringList& reply, int slot, int port) {
        if (reply.size() != 2 || reply[1] != QLatin1String("TMSG,OK"))
            return {};
        const QStringList f = reply[0].split(u',');
        if (f.size() != 4 || f[1].toInt() != slot || f[2].toInt() != port)
            return {};
        return QByteArray::fromBase64(f[3].toLatin1());
    }
};

// The first number names the channel the card sits at: an input card holds the two channels
// of its slot, an encoder output the four from its first; the address query is answered with
// the address of the input card holding the channel.
TEST_F(PassThrough, TheChannelNamesTheCardThatAnswers) {
    state().cards.resize(7);
    state().cards[6] = Card::ofType(34, 7);  // an IPCVBS encoder input card: channels 13, 14
    takeCodecAddress(state(), QStringLiteral("14=127.0.0.14:8088"));
    QString error;
    ASSERT_TRUE(addEncoderOutput(state(), QStringLiteral("17"), &error));
    ASSERT_TRUE(addEncoderOutput(state(), QStringLiteral("5"), &error));  // over slots 3 and 4
    const QByteArray query = R"({"MsgType":116,"Param":{"EthId":[0]}})";
    struct Case {
        int channel;
        int port;
        const char* ip;  // nullptr: refused; "": the card stays silent
    };
    const Case cases[] = {
        {3, 1, "192.168.1.102"},  // slot 2, first input
        {4, 1, "192.168.1.102"},  // slot 2, second input
        {13, 1, "127.0.0.14"},    // the IPCVBS card
        {14, 1, "127.0.0.14"},
        {5, 1, "192.168.1.103"},  // an input card where an encoder output also sits
        {5, 2, ""},               // port 2: the encoder card, which has no address here
        {18, 2, ""},
        {18, 1, ""},              // no input card there: still the encoder card
        {11, 1, nullptr},         // slot 6 is empty
        {21, 2, nullptr},         // past the encoder output
        {0, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel * 10 + c.port);
        const QStringList reply =
            link->exchange(frame(c.channel, c.port, query), c.ip && !*c.ip ? 300 : 2000);
        if (!c.ip) {
            EXPECT_EQ(reply, lines({"ERR"}));
            continue;
        }
        if (!*c.ip) {
            EXPECT_TRUE(reply.isEmpty()) << reply.join(u'|').toStdString();
            continue;
        }
        const QJsonObject o = QJsonDocument::fromJson(answer(reply, c.channel, c.port)).object();
        EXPECT_EQ(o.value("MsgType").toInt(), 117);
        EXPECT_EQ(o.value("Param").toArray().at(0).toObject().value("IP").toString(),
                  QString::fromLatin1(c.ip));
    }

    // A codec forward takes the channel as the frame names it.
    QList<std::pair<int, int>> forwarded;
    state().codecForward = [&](int channel, int port, const QByteArray&) {
        forwarded.append({channel, port});
        return std::optional<QByteArray>(R"({"MsgType":117,"Param":[]})");
    };
    ask(frame(13, 1, query));
    ask(frame(19, 2, query));
    ask(frame(11, 1, query));  // refused before it reaches a codec
    EXPECT_EQ(forwarded, (QList<std::pair<int, int>>{{13, 1}, {19, 2}}));
}

TEST_F(PassThrough, TableAnswersBySlotThenForEverySlot) {
    state().passThrough = {{-1, 200, R"({"MsgType":201,"Any":1})"},
                           {2, 200, R"({"MsgType":201,"Slot":2})"}};
    EXPECT_EQ(answer(ask(frame(2, 0, R"({"MsgType":200})")), 2, 0),
              QByteArray(R"({"MsgType":201,"Slot":2})"));
    EXPECT_EQ(answer(ask(frame(1, 4, R"({"MsgType":200})")), 1, 4),
              QByteArray(R"({"MsgType":201,"Any":1})"));
}

TEST_F(PassThrough, LongMessageTravelsAsOneBase64Field) {
    state().passThrough = {{-1, 300, R"({"MsgType":301})"}};
    const QByteArray json = R"({"MsgType":300,"Param":{"Text":")" + QByteArray(400, 'x') + R"("}})";
    EXPECT_EQ(answer(ask(frame(1, 0, json)), 1, 0), QByteArray(R"({"MsgType":301})"));
    EXPECT_EQ(emu().receivedFrames().last().split(',').size(), 4);
}

TEST_F(PassThrough, UnknownMessageGetsNoAnswerAndAnEmptySlotIsRefused) {
    link->send(frame(1, 0, R"({"MsgType":999})"));
    link->send(frame(1, 0, "not json"));
    Link::idle(300);
    EXPECT_TRUE(link->takeFrames().isEmpty());
    EXPECT_EQ(emu().frameCount("TMSG"), 2);
    EXPECT_EQ(ask(frame(9, 0, R"({"MsgType":116})")), lines({"ERR"}));
}

}  // namespace
}  // namespace vx::emu::test
