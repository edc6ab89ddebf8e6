// Codec pass-through: JSON in Base64 for a card slot, answered from the table.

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

TEST_F(PassThrough, AddressQueryAnsweredFromTheCard) {
    const QStringList reply = ask(frame(3, 1, R"({"MsgType":116,"Param":{"EthId":[0]}})"));
    const QJsonObject o = QJsonDocument::fromJson(answer(reply, 3, 1)).object();
    EXPECT_EQ(o.value("MsgType").toInt(), 117);
    EXPECT_EQ(o.value("Param").toArray().at(0).toObject().value("IP").toString(),
              QStringLiteral("192.168.1.103"));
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
