// Every codec message against the codec emulator, over HTTP and over the pass-through: the
// exact request text, the answer read from the codec's state, and the failure value for
// answers that do not match.

#include "codec_emulator_fixture.h"
#include "codecs/message_catalogue.h"
#include "foundation/util/base64_variant.h"

#include <QJsonArray>
#include <functional>
#include <vector>

namespace vx::codecs::test {
namespace {

using codecemu::CodecFaults;
using codecemu::CodecState;

// Sends each codec message through DecoderHelper to an emulated codec and compares request text
// and outcome with a table of expectations. A row's function makes one call and folds what it
// returns into one string, so a single comparison covers the result and the output arguments
// shown. run() resets the codec, applies the row's preparation, sets up a client for the transport
// under test and makes the call. The parameterized tests walk the table with a healthy codec,
// spoilt answers and an error code, once per transport; the last test holds the table against the
// message catalogue.
struct CommandCase {
    const char* name;
    int type;
    // Empty where the default state is enough. run() applies it after the reset, so it always
    // starts from the defaults.
    std::function<void(CodecState&)> prepare;
    std::function<QString(DecoderHelper&)> call;
    // Compared as plain text, so key order, spacing and the choice of number or string all matter.
    QString request;  // exact text sent
    QString ok;       // outcome with a codec that answers
    // The value depends on the method: -1, 0 or an empty string, joined with the output arguments
    // as the call left them, for example -1/0/0.
    QString failed;   // outcome without a matching answer
};

QString n(qint64 v) {
    return QString::number(v);
}

// Expected requests are built with encodeString2 itself, so the user cases settle which fields
// carry encoded text and take the encoding as given.
QString enc(const QString& s) {
    return encodeString2(s);
}

// enable decides what the status cases read back: with 1 getConnStatusText reports the channel as
// connected, with 0 as disconnected.
QJsonObject channel(int chn, int enable) {
    return QJsonObject{{"ChnId", chn}, {"ChnEnable", enable}, {"Url", "rtsp://10.1.1.1/s"}};
}

// The rows are built anew on each call. type repeats the MsgType in the request text, and the
// error-code and catalogue tests use it to match a row with the catalogue, so the two numbers must
// agree.
std::vector<CommandCase> commandCases() {
    const ChannelEntry cam{2,
                           1,
                           3,
                           1,
                           QStringLiteral("rtsp://10.0.0.9/ch1"),
                           554,
                           1,
                           QStringLiteral("admin"),
                           QStringLiteral("pw")};
    // The same text goes into the call and into the expected SubParam, so messages 128 and 132
    // check that the helper inserts it unaltered. The lambdas capture it by value because they
    // outlive this function.
    const QString camJson = channelJson(cam);
    return {
        {"GetDeviceInfo", 100, nullptr,
         [](DecoderHelper& d) -> QString {
             const auto i = d.getDeviceInfo();
             return i ? i->typeText + u'/' + i->devId + u'/' + i->version : QStringLiteral("none");
         },
         R"({"MsgType":100})", "拼控2代解码卡/DEC-21/V2.1.0", "none"},
        {"Reboot", 102, nullptr, [](DecoderHelper& d) -> QString { return n(d.reboot()); },
         R"({"MsgType":102})", "0", "-1"},
        {"RestoreDefaults", 124, nullptr,
         [](DecoderHelper& d) -> QString { return n(d.restoreDefaults()); }, R"({"MsgType":124})",
         "0", "-1"},
        {"GetPrefer", 146, [](CodecState& s) { s.prefer = 2; },
         [](DecoderHelper& d) -> QString { return n(d.getPrefer()); }, R"({"MsgType":146})", "2",
         "-1"},
        {"SetPrefer", 148, nullptr, [](DecoderHelper& d) -> QString { return n(d.setPrefer(3)); },
         R"({"MsgType":148,"Param":{"Prefer":3}})", "0", "-1"},
        {"GetBackColor", 186, nullptr, [](DecoderHelper& d) -> QString { return d.getBackColor(); },
         R"({"MsgType":186})", "33554431", ""},
        {"SetBackColor", 188, nullptr,
         [](DecoderHelper& d) -> QString { return n(d.setBackColor(QStringLiteral("16711680"))); },
         R"({"MsgType":188,"Param":{"VideoBackColor":16711680}})", "0", "-1"},
        {"QueryLogs", 140, nullptr,
         [](DecoderHelper& d) -> QString {
             // Starts at -1 so that the 0 expected on failure can only come from queryLogs writing
             // it. With a healthy codec 45 entries exist and the query starts at index 40, so 5
             // come back although 10 were asked for: 5/45/5.
             int total = -1;
             QJsonArray logs;
             const int got = d.queryLogs({255, 0, 0, 40, 10}, total, logs);
             return n(got) + u'/' + n(total) + u'/' + n(logs.size());
         },
         R"({"MsgType":140,"Param":{"LogType":255,"StartTime":0,"EndTime":0,"StartIndex":40,"QueryCnt":10}})",
         "5/45/5", "-1/0/0"},
        {"GetNetwork", 116, nullptr,
         [](DecoderHelper& d) -> QString {
             QJsonArray a;
             const int got = d.getNetwork({0}, a);
             // Works on an empty array too: QJsonArray::at gives an undefined value past the end,
             // which turns into an empty object and then an empty string. That is why the failure
             // text is "-1/". The other array readers below rely on the same chain, with toInt
             // giving 0.
             return n(got) + u'/' + a.at(0).toObject().value("IP").toString();
         },
         R"({"MsgType":116,"Param":{"EthId":[0]}})", "1/127.0.0.21", "-1/"},
        {"SetNetwork", 118, nullptr,
         [](DecoderHelper& d) -> QString {
             return n(
                 d.setNetwork({{0, "127.0.0.21", "255.0.0.0", "127.0.0.1", "00-11-22-33-44-55"}}));
         },
         R"({"MsgType":118,"Param":[{"EthId":0,"IP":"127.0.0.21","SubNetMask":"255.0.0.0","GateWay":"127.0.0.1","Mac":"00-11-22-33-44-55"}]})",
         "0", "-1"},
        {"GetDns", 136, nullptr,
         [](DecoderHelper& d) -> QString {
             QJsonObject o;
             const int r = d.getDns(o);
             return n(r) + u'/' + o.value("FirstDns").toString();
         },
         R"({"MsgType":136})", "0/8.8.8.8", "-1/"},
        {"SetDns", 138, nullptr,
         [](DecoderHelper& d) -> QString { return n(d.setDns("1.1.1.1", "9.9.9.9")); },
         R"({"MsgType":138,"Param":{"FirstDns":"1.1.1.1","SecondDns":"9.9.9.9"}})", "0", "-1"},
        {"GetMultiIpList", 198,
         [](CodecState& s) {
             s.multiIps = {{"10.0.0.5", "255.0.0.0"}};
         },
         [](DecoderHelper& d) -> QString {
             QJsonArray a;
             const int r = d.getMultiIpList(a);
             return n(r) + u'/' + n(a.size());
         },
         R"({"MsgType":198})", "1/1", "-1/0"},
        {"AddMultiIp", 200, nullptr,
         [](DecoderHelper& d) -> QString {
             return n(d.addMultiIp({{"10.0.0.5", "255.0.0.0"}}));
         },
         R"({"MsgType":200,"Param":[{"IP":"10.0.0.5","SubMask":"255.0.0.0"}]})", "0", "-1"},
        {"EditMultiIp", 202,
         [](CodecState& s) {
             s.multiIps = {{"10.0.0.5", "255.0.0.0"}};
         },
         [](DecoderHelper& d) -> QString {
             return n(d.editMultiIp({{"10.0.0.5", "255.0.0.0", "10.0.0.6", "255.255.0.0"}}));
         },
         R"({"MsgType":202,"Param":[{"OriginalIp":"10.0.0.5","SubMask":"255.0.0.0","DestIp":"10.0.0.6","DestSubMask":"255.255.0.0"}]})",
         "0", "-1"},
        {"DeleteMultiIp", 204, nullptr,
         [](DecoderHelper& d) -> QString {
             return n(d.deleteMultiIp({{"10.0.0.5", "255.0.0.0"}}));
         },
         R"({"MsgType":204,"Param":[{"IP":"10.0.0.5","SubMask":"255.0.0.0"}]})", "0", "-1"},
        {"AddUser", 170, nullptr,
         [](DecoderHelper& d) -> QString { return n(d.addUser("admin", "admin", "op", "p\"w")); },
         QStringLiteral(
             R"({"MsgType":170,"Param":{"SuperUserName":"%1","SuperUserPass":"%1","UserName":"%2","UserPass":"%3"}})")
             .arg(enc("admin"), enc("op"), enc("p\"w")),
         "0", "-1"},
        {"DeleteUser", 172, [](CodecState& s) { s.users["op"] = "pw"; },
         [](DecoderHelper& d) -> QString { return n(d.deleteUser("admin", "admin", "op")); },
         QStringLiteral(
             R"({"MsgType":172,"Param":{"SuperUserName":"%1","SuperUserPass":"%1","UserName":"%2"}})")
             .arg(enc("admin"), enc("op")),
         "0", "-1"},
        {"ChangePassword", 174, [](CodecState& s) { s.users["op"] = "pw"; },
         [](DecoderHelper& d) -> QString {
             // The first two arguments are the super user's name and password. Both are "admin",
             // so the template uses %1 twice and QString::arg fills both places.
             return n(d.changePassword("admin", "admin", "op", "pw", "new"));
         },
         QStringLiteral(
             R"({"MsgType":174,"Param":{"SuperUserName":"%1","SuperUserPass":"%1","UserName":"%2","UserPass":"%3","NewUserPass":"%4"}})")
             .arg(enc("admin"), enc("op"), enc("pw"), enc("new")),
         "0", "-1"},
        {"GetUserList", 176, [](CodecState& s) { s.users["op"] = "pw"; },
         [](DecoderHelper& d) -> QString {
             QList<UserAccount> users;
             QString out = n(d.getUserList("admin", "admin", users));
             // Names and passwords must come back as plain text although the request carries its
             // own encoded. On failure the list has to be empty, since any entry would be appended
             // to "-1" and break the match.
             for (const UserAccount& u : users)
                 out += u'/' + u.userName + u':' + u.userPass;
             return out;
         },
         QStringLiteral(R"({"MsgType":176,"Param":{"SuperUserName":"%1","SuperUserPass":"%1"}})")
             .arg(enc("admin")),
         "2/admin:admin/op:pw", "-1"},
        {"GetVideoParam", 108, nullptr,
         [](DecoderHelper& d) -> QString {
             QJsonArray a;
             // The result is a count of channels, 2 for {1, 2}. Without a matching answer this
             // method gives 0 rather than -1, as getPreviewMode does.
             const int r = d.getVideoParam({1, 2}, 1, a);
             return n(r) + u'/' + n(a.at(0).toObject().value("BitRate").toInt());
         },
         R"({"MsgType":108,"Param":{"ChnId":[1,2],"StreamId":1}})", "2/1024", "0/0"},
        {"SetVideoParam", 110, nullptr,
         [](DecoderHelper& d) -> QString {
             // Starts at -1 because 0 is expected on success and on failure alike, so
             // setVideoParam has to write it both times.
             int errCount = -1;
             QList<int> errors;
             const int r = d.setVideoParam({{1, 0, 0, 2, 2048, 0, 25, 0, 50, 1}}, errCount, errors);
             return n(r) + u'/' + n(errCount);
         },
         R"({"MsgType":110,"Param":[{"ChnId":1,"StreamId":0,"EncodeMode":0,"PicQuality":2,"BitRate":2048,"BitRateType":0,"FrameRate":25,"ImageSize":0,"IFrameInterval":50,"Profile":1}]})",
         "0/0", "-1/0"},
        {"GetOsd", 154, nullptr,
         [](DecoderHelper& d) -> QString {
             QJsonArray a;
             const int r = d.getOsd({1, 2}, a);
             // Index 1 is the second channel asked for, so the answer must keep the order of the
             // request.
             return n(r) + u'/' + a.at(1).toObject().value("ChnName").toString();
         },
         R"({"MsgType":154,"Param":{"ChnId":[1,2]}})", "2/CH2", "-1/"},
        {"SetOsd", 156, nullptr,
         [](DecoderHelper& d) -> QString {
             // The quotes in the name must arrive escaped as \" in the JSON, and the colour,
             // passed as a string, must be sent as a number. The last argument becomes ShowAble,
             // which comes second in the request.
             return n(d.setOsd(1, "Door \"A\"", "16777215", 10, 20, 1));
         },
         R"({"MsgType":156,"Param":[{"ChnId":1,"ShowAble":1,"ChnName":"Door \"A\"","OsdColor":16777215,"PositionX":10,"PositionY":20}]})",
         "0", "-1"},
        {"GetMultiCast", 244, nullptr,
         [](DecoderHelper& d) -> QString {
             QJsonArray a;
             const int r = d.getMultiCast({3}, 0, a);
             return n(r) + u'/' + a.at(0).toObject().value("MultiCastAddr").toString();
         },
         R"({"MsgType":244,"Param":{"ChnId":[3],"StreamId":0}})", "1/239.0.0.3", "-1/"},
        {"SetMultiCast", 246, nullptr,
         [](DecoderHelper& d) -> QString {
             // The second entry is disabled, and its request object then carries no address and no
             // port, just the ids and Enable 0.
             return n(d.setMultiCast({{1, 0, true, "239.1.1.1", 6000}, {2, 1, false, {}, 0}}));
         },
         R"({"MsgType":246,"Param":[{"ChnId":1,"StreamId":0,"MultiCastAddr":"239.1.1.1","Port":6000,"Enable":1},{"ChnId":2,"StreamId":1,"Enable":0}]})",
         "0", "-1"},
        {"GetPreviewMode", 112, [](CodecState& s) { s.previewMode[2] = 9; },
         [](DecoderHelper& d) -> QString {
             QJsonArray a;
             const int r = d.getPreviewMode({2}, a);
             return n(r) + u'/' + n(a.at(0).toObject().value("PreviewMode").toInt());
         },
         R"({"MsgType":112,"Param":{"HdmiId":[2]}})", "1/9", "0/0"},
        {"SetPreviewMode", 114, nullptr,
         [](DecoderHelper& d) -> QString {
             return n(d.setPreviewMode({{1, 4}}));
         },
         R"({"MsgType":114,"Param":[{"HdmiId":1,"PreviewMode":4}]})", "0", "-1"},
        {"GetChannelConfig", 126,
         [](CodecState& s) {
             // Channels 1 and 3 exist on output 1 while the call asks for 1 to 4. The two that
             // exist come back, and the result is 0 for success, not a count, hence 0/2.
             s.channels[1] = {{1, channel(1, 1)}, {3, channel(3, 0)}};
         },
         [](DecoderHelper& d) -> QString {
             QJsonArray a;
             const int r = d.getChannelConfig(1, {1, 2, 3, 4}, a);
             return n(r) + u'/' + n(a.size());
         },
         R"({"MsgType":126,"Param":{"HdmiId":1,"ChnId":[1,2,3,4]}})", "0/2", "-1/0"},
        {"SetChannelConfig", 128, nullptr,
         [camJson](DecoderHelper& d) -> QString { return n(d.setChannelConfig(1, camJson)); },
         QStringLiteral(R"({"MsgType":128,"Param":{"HdmiId":1,"SubParam":[%1]}})").arg(camJson),
         "0", "-1"},
        {"PreConnectChannels", 132, nullptr,
         [camJson](DecoderHelper& d) -> QString { return n(d.preConnectChannels(2, camJson)); },
         QStringLiteral(R"({"MsgType":132,"Param":{"HdmiId":2,"SubParam":[%1]}})").arg(camJson),
         "0", "-1"},
        {"ApplyPreConnect", 134, nullptr,
         [](DecoderHelper& d) -> QString { return n(d.applyPreConnect()); }, R"({"MsgType":134})",
         "0", "-1"},
        {"GetDecodeAbility", 210,
         [](CodecState& s) {
             s.channels[1] = {{2, channel(2, 1)}};
         },
         [](DecoderHelper& d) -> QString {
             DecodeAbility a;
             const int r = d.getDecodeAbility(1, {0}, a);
             return n(r) + u'/' + n(a.total) + u'/' + n(a.totalCur) + u'/' + n(a.count);
         },
         R"({"MsgType":210,"Param":{"HdmiId":1,"ChnId":[0]}})", "0/16/1/4", "-1/0/0/0"},
        {"GetConnStatusText", 212,
         [](CodecState& s) {
             // The request names channel 0, yet the text covers both channels held for output 2.
             // Each line ends in \r, the last one included.
             s.channels[2] = {{1, channel(1, 1)}, {2, channel(2, 0)}};
         },
         [](DecoderHelper& d) -> QString { return d.getConnStatusText(2); },
         R"({"MsgType":212,"Param":{"HdmiId":2,"ChnId":[0]}})",
         "Channel1: 已连接.\rChannel2: 已断开.\r", ""},
        {"GetConnState", 212,
         [](CodecState& s) {
             s.channels[1] = {{4, channel(4, 1)}};
         },
         [](DecoderHelper& d) -> QString { return n(d.getConnState(1, {4})); },
         R"({"MsgType":212,"Param":{"HdmiId":1,"ChnId":[4]}})", "1", "-1"},
        {"ClearVideoSource", 226, nullptr,
         [](DecoderHelper& d) -> QString { return n(d.clearVideoSource(1, 0)); },
         R"({"MsgType":226,"Param":{"HdmiId":1,"ClearType":0}})", "0", "-1"},
        {"GetChannelPrefer", 228,
         [](CodecState& s) {
             // The key is the HdmiId and ChnId pair, in the same order as the arguments of
             // getChannelPrefer.
             s.channelPrefer[{1, 2}] = 3;
         },
         [](DecoderHelper& d) -> QString {
             QJsonArray a;
             const int r = d.getChannelPrefer(1, 2, a);
             return n(r) + u'/' + n(a.at(0).toObject().value("Prefer").toInt());
         },
         R"({"MsgType":228,"Param":{"HdmiId":1,"ChnId":[2]}})", "1/3", "-1/0"},
        {"SetChannelPrefer", 230, nullptr,
         [](DecoderHelper& d) -> QString {
             return n(d.setChannelPrefer(1, {{1, 2}, {3, 0}}));
         },
         R"({"MsgType":230,"Param":{"HdmiId":1,"SubParam":[{"ChnId":1,"Prefer":2},{"ChnId":3,"Prefer":0}]}})",
         "0", "-1"},
    };
}

class CodecCommands : public CodecEmulatorTest, public ::testing::WithParamInterface<Transport> {
protected:
    QString run(const CommandCase& c, const CodecFaults& faults = {}) {
        emu().setFaults(QString(), faults);
        // The rows of a test share one emulator, so each starts from the defaults; a user added or
        // an address changed by one row must not reach the next. The reset has to come before
        // prepare, or it would wipe what prepare sets.
        emu().withState(kCodecA, [](CodecState& s) { s = CodecState::withDefaults(kCodecA); });
        if (c.prepare)
            emu().withState(kCodecA, c.prepare);
        // A new client for each call keeps settings and results of one row out of the next.
        DecoderHelper d;
        configure(d, GetParam());
        return c.call(d);
    }
};

TEST_P(CodecCommands, EveryMessageSendsItsTextAndReadsTheAnswer) {
    for (const CommandCase& c : commandCases()) {
        EXPECT_EQ(run(c), c.ok) << c.name;
        // Has to follow run(), which sends the request that lastBody() then finds at the end of
        // the emulator's log. The text must be the same over every transport.
        EXPECT_EQ(QString::fromUtf8(lastBody()), c.request) << c.name;
    }
}

// However the answer is spoilt, a row has one failure value. Messages that just report success are
// included: Reboot must give -1 when the answer lacks its data, not pass for a success.
TEST_P(CodecCommands, AnswersThatDoNotMatchGiveTheFailureValue) {
    const struct {
        const char* name;
        CodecFaults faults;
    } kinds[] = {
        {"other MsgType", {.wrongMsgType = true}},
        {"no data", {.noParam = true}},
        {"array instead of object", {.nonObject = true}},
        {"not JSON", {.garbage = true}},
    };
    for (const auto& k : kinds) {
        for (const CommandCase& c : commandCases())
            EXPECT_EQ(run(c, k.faults), c.failed) << c.name << " / " << k.name;
    }
}

TEST_P(CodecCommands, ErrorCodesReachTheCaller) {
    CodecFaults f;
    f.errorCode = 1202;
    for (const CommandCase& c : commandCases()) {
        const MessageRow* row = findMessage(c.type);
        // Stops the test before row is dereferenced; a type that the catalogue does not know ends
        // up here.
        ASSERT_NE(row, nullptr) << c.name;
        // Right for messages that read data: they hide the code behind their usual failure value.
        // Messages whose answer is a result code return 1202 itself, and type 110 adds its error
        // count, giving 1202/0.
        QString expected = c.failed;
        if (row->form == ReplyForm::ResultCode)
            expected = c.type == 110 ? "1202/0" : "1202";
        else if (c.type == 198)
            expected = "0/0";  // an error code is an empty list here
        EXPECT_EQ(run(c, f), expected) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, CodecCommands,
                         ::testing::Values(Transport::Http, Transport::PassThrough,
                                           Transport::Controller),
                         [](const auto& info) {
                             // The names become part of the test names, so they must be unique and
                             // free of spaces and punctuation. Any value besides the first two is
                             // called Controller, so a further transport needs its own branch
                             // here.
                             return info.param == Transport::Http          ? "Http"
                                    : info.param == Transport::PassThrough ? "PassThrough"
                                                                           : "Controller";
                         });

// Guards the table from the other side: a message added to the catalogue fails here until a row
// with its type exists. One row is enough, so type 212, which has two, is covered by either. It
// needs no emulator and therefore runs once, not per transport.
TEST(CodecCatalogue, EveryMessageTypeHasACaseAndAnAnswerType) {
    const auto cases = commandCases();
    for (const MessageRow& m : messageCatalogue()) {
        const bool covered = std::any_of(cases.begin(), cases.end(),
                                         [&](const CommandCase& c) { return c.type == m.type; });
        EXPECT_TRUE(covered) << m.method;
        EXPECT_EQ(m.type % 2, 0) << m.method;
    }
}

}  // namespace
}  // namespace vx::codecs::test
