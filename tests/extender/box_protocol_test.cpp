/*
 * Checks the text protocol spoken with the boxes without opening a connection. Requests are built,
 * turned back from their wire bytes and compared either member by member or as whole texts.
 * Replies take the other way: literal JSON goes through the parsers, which must either yield typed
 * values or refuse the text. Small helpers wrap both directions, so the tests differ mainly in the
 * text they feed in.
 */
#include "extender/box_protocol.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vx::extender {
namespace {

// Undoes the GBK wire coding first, then hands UTF-8 to Qt, because QJsonDocument reads only
// UTF-8. A text that does not parse gives an empty object, on which the value checks fail.
QJsonObject decoded(const QByteArray& wire) {
    return QJsonDocument::fromJson(fromWire(wire).toUtf8()).object();
}

TEST(ExtenderProtocol, RequestsEscapeTextsAndCarryTheTokenAtTopLevel) {
    BusinessInfo b;
    // Pasted in unescaped, this serial number would close its own text and add a member "x" to
    // business_info. The check on "x" below catches that.
    b.targetDeviceSn = QStringLiteral("SN\",\"x\":\"1");
    b.targetIp = QStringLiteral("10.0.0.5");
    b.targetPort = 65010;
    // A trailing backslash, left unescaped, would swallow the closing quote of the text.
    b.username = QStringLiteral("用户\\");
    b.password = QStringLiteral("p\"w");
    const QByteArray wire = buildRequest(QStringLiteral("config_business"), businessParams(b),
                                         QStringLiteral("tok"), 10);
    const QJsonObject o = decoded(wire);
    EXPECT_EQ(o.value("jsonrpc").toString(), "2.0");
    EXPECT_EQ(o.value("token").toString(), "tok");
    EXPECT_EQ(o.value("id").toInt(), 10);
    const QJsonObject info = o.value("params").toObject().value("business_info").toObject();
    EXPECT_EQ(info.value("target_device_sn").toString(), b.targetDeviceSn);
    EXPECT_EQ(info.value("username").toString(), b.username);
    EXPECT_EQ(info.value("password").toString(), b.password);
    EXPECT_FALSE(info.contains("x"));
    // Texts travel in GBK.
    EXPECT_TRUE(wire.contains(QByteArray::fromHex("d3c3bba7")));  // 用户

    // An empty token and empty params must leave their members out altogether, not send them as
    // empty values.
    const QJsonObject plain = decoded(buildRequest(QStringLiteral("logout"), {}, {}, 4));
    EXPECT_FALSE(plain.contains("token"));
    EXPECT_FALSE(plain.contains("params"));
}

// The texts sent, member for member in the order boxes read them.
TEST(ExtenderProtocol, RequestsAreTheBoxesTextsInTheirMemberOrder) {
    // The protocol field is not set here, yet the expected text holds "protocol":0, so the default
    // is part of what is checked.
    GeneralConfig g;
    g.alias = QStringLiteral("坐席1");
    g.cmdPort = 64999;
    g.expiresIn = 30;
    g.udpPort = 65010;
    g.tcpPort = 65011;
    g.encryptMode = 3;
    g.authMode = 1;
    // Filled by position: the 0, 3 and 1 after the port come out as protocol, encrypt_mode and
    // auth_mode. Reordering the struct's fields would silently shift these values.
    BusinessInfo b{QStringLiteral("KMRX0001"), QStringLiteral("10.0.0.5"), 65010, 0, 3, 1,
                   QStringLiteral("u"), QStringLiteral("p")};
    // The requests are compared as whole texts because QJsonObject sorts its keys: parsing them
    // would lose the member order that this test is about.
    const struct {
        QByteArray wire;
        const char* text;
    } cases[] = {
        {discoveryRequest(), R"({"jsonrpc":"2.0","method":"device_discovery","id":874})"},
        {buildRequest(QStringLiteral("logout"), {}, QStringLiteral("tok"), 4),
         R"({"jsonrpc":"2.0","method":"logout","token":"tok","id":4})"},
        {buildRequest(QStringLiteral("set_general_config"), generalConfigParams(g),
                      QStringLiteral("tok"), 6),
         R"({"jsonrpc":"2.0","method":"set_general_config","token":"tok","params":{"general_config":)"
         R"({"alias":"1/jPrzE=","cmd_port":64999,"expires_in":30,"protocol":0,"udp_port":65010,)"
         R"("tcp_port":65011,"encrypt_mode":3,"auth_mode":1}},"id":6})"},
        {buildRequest(QStringLiteral("config_business"), businessParams(b), QStringLiteral("tok"), 10),
         R"({"jsonrpc":"2.0","method":"config_business","token":"tok","params":{"business_info":)"
         R"({"target_device_sn":"KMRX0001","target_ip":"10.0.0.5","target_port":65010,"protocol":0,)"
         R"("encrypt_mode":3,"auth_mode":1,"username":"u","password":"p"}},"id":10})"},
        {buildRequest(QStringLiteral("set_net_param"),
                      netParams({QStringLiteral("e0"), QStringLiteral("10.0.0.9"),
                                 QStringLiteral("255.255.255.0"), QStringLiteral("10.0.0.1")}),
                      QStringLiteral("tok"), 8),
         R"({"jsonrpc":"2.0","method":"set_net_param","token":"tok","params":{"net_param":{"if":)"
         R"([{"name":"e0","ip":"10.0.0.9","netmask":"255.255.255.0","gateway":"10.0.0.1"}]}},"id":8})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fromWire(c.wire), QString::fromUtf8(c.text));
}

TEST(ExtenderProtocol, AliasBase64BreaksItsLinesAfter76Characters) {
    const QString longAlias(60, QChar(u'坐'));  // 120 bytes: 160 characters of Base64
    const QString b64 = encodeAlias(longAlias);
    const QStringList lines = b64.split(QStringLiteral("\r\n"));
    // Fatal on a mismatch, since the lines are indexed up to 2 below.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].size(), 76);
    EXPECT_EQ(lines[1].size(), 76);
    // The rest of the 160 characters after two full lines: 160 - 2 * 76 = 8.
    EXPECT_EQ(lines[2].size(), 8);
    EXPECT_FALSE(b64.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9+/=\r\n]"))));
    EXPECT_EQ(decodeAlias(b64), longAlias);
    // 57 one-byte letters make 19 groups of three bytes, and 19 * 4 = 76 characters.
    EXPECT_EQ(encodeAlias(QString(57, u'a')).size(), 76);  // exactly one line: no break at the end
    EXPECT_EQ(encodeAlias({}), QString());
    // Two bytes for each of the two Chinese characters and one for the digit make 5 bytes, hence 8
    // characters with a single "=".
    EXPECT_EQ(decodeAlias(QStringLiteral("1/jPrzE=")), QStringLiteral("坐席1"));
    // In a request the line breaks are the bytes CR LF inside the text, as boxes take them.
    GeneralConfig g;
    g.alias = longAlias;
    const QByteArray wire = buildRequest(QStringLiteral("set_general_config"),
                                         generalConfigParams(g), QStringLiteral("t"), 6);
    // Compared as bytes, not through a JSON reader: JSON wants control characters escaped, while
    // here they stand raw inside the text.
    const QByteArray expected = "\"alias\":\"" + lines[0].toLatin1() + "\r\n" +
                                lines[1].toLatin1() + "\r\n" + lines[2].toLatin1() + "\"";
    EXPECT_TRUE(wire.contains(expected));
}

TEST(ExtenderProtocol, RepliesNestedTooDeeplyOrTooLargeAreRefusedWithoutRecursion) {
    // Builds a reply of exactly the given depth: the outer object is one level and the arrays are
    // the other depth - 1. For 64 that is one brace and 63 brackets.
    const auto nested = [](int depth) -> QString {
        return QStringLiteral(R"({"jsonrpc":"2.0","result":)") + QString(depth - 1, u'[') +
               QString(depth - 1, u']') + u'}';
    };
    // The limit includes 64; one level more is refused.
    EXPECT_TRUE(parseReply(nested(64)));
    EXPECT_FALSE(parseReply(nested(65)));
    EXPECT_FALSE(parseReply(nested(100000)));  // would exhaust the stack of a recursive reader
    // Brackets inside texts do not count.
    EXPECT_TRUE(parseReply(QStringLiteral(R"({"jsonrpc":"2.0","result":")") + QString(200, u'[') +
                           QStringLiteral(R"(\"{"})")));
    // The escaped backslash must not also escape the quote after it, and the bracket inside the
    // second text must not close a level. Read rightly, the depth is 2.
    EXPECT_TRUE(jsonDepthWithin(QStringLiteral(R"(["\\",["]"]])"), 2));
    // The same escape inside three arrays: the depth is 3, over the limit of 2.
    EXPECT_FALSE(jsonDepthWithin(QStringLiteral(R"([[["\\"]]])"), 2));
    // Closing brackets without a partner must not earn credit. A counter allowed to fall to -3
    // would reach only 1 after the four opening ones and pass the limit of 2.
    EXPECT_FALSE(jsonDepthWithin(QString(QStringLiteral("]]]") + QString(4, u'[')), 2));
    // The text value alone fills kMaxReplyChars, so the wrapper around it pushes the reply over
    // the limit. The nesting is flat, so only the size can be the reason for refusing it.
    const QString big = QStringLiteral(R"({"jsonrpc":"2.0","result":")") +
                        QString(kMaxReplyChars, u'a') + QStringLiteral(R"("})");
    EXPECT_FALSE(parseReply(big));
}

TEST(ExtenderProtocol, HashesAreLowerCaseHexOfGbkBytes) {
    EXPECT_EQ(md5Hex(QStringLiteral("abc")), "900150983cd24fb0d6963f7d28e17f72");
    // The inner digest goes into the outer hash as its hex text, not as 16 raw bytes, and the
    // challenge "c" is appended after it.
    EXPECT_EQ(loginPasswordHash("s", "p", "c"), md5Hex(md5Hex("sp") + "c"));
    // Here the order is the other way round: the token comes before the digest of the word.
    EXPECT_EQ(upgradePassword("tok", "word"), md5Hex("tok" + md5Hex("word")));
    // In GBK this character is the two bytes d6 d0, in UTF-8 it would be three, so hashing the
    // wrong coding gives another digest.
    EXPECT_EQ(md5Hex(QStringLiteral("中")),
              QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromHex("d6d0"),
                                                           QCryptographicHash::Md5)
                                      .toHex()));
}

TEST(ExtenderProtocol, ErrorTexts) {
    // The codes 1014, 999 and -1 share one general text, which differs from the text of 1000.
    const struct {
        int code;
        const char16_t* text;
    } cases[] = {{0, u"操作成功完成。"},     {1000, u"未知错误或内部错误。"},
                 {1004, u"身份凭证为空或无效。"}, {1011, u"无效的密码。"},
                 {1013, u"用户已满。"},         {1014, u"未知错误!"},
                 {-1, u"未知错误!"},            {999, u"未知错误!"}};
    for (const auto& c : cases)
        EXPECT_EQ(rpcErrorText(c.code), QString::fromUtf16(c.text)) << c.code;
}

// Builds a discovery answer around a piece of raw JSON. The piece goes in unquoted, so a caller
// can put a value of the wrong type under "if". It is filled in last, so percent signs in it are
// not taken for place markers. The member boot_vesion must keep this spelling, as bootVer is read
// from it.
QString answer(const QString& ifs, int type = 1) {
    return QStringLiteral(R"({"jsonrpc":"2.0","id":874,"result":{"device_info":{"device_id":"D1",)"
                          R"("software_ver":"s","hardware_ver":"h","app_version":"a","boot_vesion":"b",)"
                          R"("device_type":%1,"alias":"1/jPrzE=","if":%2}}})")
        .arg(type)
        .arg(ifs);
}

TEST(ExtenderProtocol, DiscoveryAnswers) {
    const QString itf =
        R"({"name":"e0","ip":"10.0.0.7","netmask":"255.255.255.0","gateway":"10.0.0.1","mac":"aa",)"
        R"("usbh1_status":2,"usbh2_status":1,"usbd1_status":1})";
    const auto tx = parseDeviceInfo(answer("[" + itf + "]"));
    ASSERT_TRUE(tx);
    EXPECT_EQ(tx->deviceId, "D1");
    EXPECT_EQ(tx->alias, QStringLiteral("坐席1"));
    EXPECT_EQ(tx->mac, "aa");
    EXPECT_EQ(tx->address(), "10.0.0.7");
    EXPECT_EQ(tx->bootVer, "b");
    EXPECT_EQ(tx->replyId, 874);
    EXPECT_EQ(tx->usbH1Status, 2);
    EXPECT_EQ(tx->usbH2Status, 1);
    EXPECT_EQ(tx->usbD1Status, -1);  // only the pair of the box's kind
    EXPECT_EQ(tx->linkState, -1);
    EXPECT_TRUE(tx->online);
    // The same interface text as type 2: now usbd1_status is taken, usbd2_status is absent and
    // stays -1, and the usbh values are ignored.
    const auto rx = parseDeviceInfo(answer("[" + itf + "]", 2));
    ASSERT_TRUE(rx);
    EXPECT_EQ(rx->usbD1Status, 1);
    EXPECT_EQ(rx->usbD2Status, -1);
    EXPECT_EQ(rx->usbH1Status, -1);

    // In turn: no interface, one with empty netmask, gateway and mac, a number as ip, a text in
    // place of the interface list, a text in place of device_info, and no JSON at all.
    const QString refused[] = {
        answer("[]"),
        answer(R"([{"name":"e0","ip":"1.2.3.4","netmask":"","gateway":"","mac":""}])"),
        answer(R"([{"name":"e0","ip":5,"netmask":"","gateway":"","mac":"aa"}])"),
        answer(R"("x")"),
        QStringLiteral(R"({"jsonrpc":"2.0","result":{"device_info":"x"}})"),
        QStringLiteral("device_info but no json"),
    };
    for (const QString& text : refused)
        EXPECT_FALSE(parseDeviceInfo(text)) << qPrintable(text);
    // This is only a look for the name, in either case. It accepts a text whose device_info is a
    // mere number, so a yes does not mean that the answer can be parsed.
    EXPECT_TRUE(isDiscoveryAnswer(QStringLiteral("{\"DEVICE_INFO\":1}")));
}

// Dereferences the parsed reply unchecked, so the JSON must be one that parseReply accepts. Texts
// meant to be refused there are passed to parseReply directly.
Reply reply(const char* json) {
    return *parseReply(QString::fromUtf8(json));
}

TEST(ExtenderProtocol, RepliesAreReadWithTheirTypes) {
    EXPECT_FALSE(parseReply(QStringLiteral(R"({"id":1,"result":null})")));  // no jsonrpc
    EXPECT_FALSE(parseReply(QStringLiteral("[1]")));
    // An id sent as a text of digits counts as its number.
    EXPECT_EQ(replyId(reply(R"({"jsonrpc":"2.0","id":"12"})").object), 12);

    // Null and the empty text both mean an empty result. A reply with an error must not pass for
    // one, or a refused command would look done.
    EXPECT_TRUE(isEmptyResult(reply(R"({"jsonrpc":"2.0","result":null})")));
    EXPECT_TRUE(isEmptyResult(reply(R"({"jsonrpc":"2.0","result":""})")));
    EXPECT_FALSE(isEmptyResult(reply(R"({"jsonrpc":"2.0","result":"no"})")));
    EXPECT_FALSE(isEmptyResult(reply(R"({"jsonrpc":"2.0","error":{"code":1}})")));

    // The stray 7 in business_list is skipped without spoiling the rest, so the entry after it
    // moves up to index 1.
    const auto status = readBusinessStatus(reply(
        R"({"jsonrpc":"2.0","result":{"business_status":{"device_type":1,"usbh1_status":2,)"
        R"("usbd1_status":1,"business_list":[{"target_ip":"10.0.0.5","state":0},7,)"
        R"({"target_ip":"10.0.0.6","state":1}]}}})"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->usbh1Status, 2);
    EXPECT_EQ(status->usbh2Status, -1);  // absent: stays unknown
    EXPECT_EQ(status->usbd1Status, -1);  // not the TX pair
    ASSERT_EQ(status->businessList.size(), 2);
    EXPECT_EQ(status->businessList[1].targetIp, "10.0.0.6");
    EXPECT_EQ(status->businessList[1].state, 1);

    // One member of the wrong type refuses the whole reply, rather than giving a config with zeros
    // in it.
    const char* wrong[] = {
        R"({"jsonrpc":"2.0","result":"text"})",
        R"({"jsonrpc":"2.0","result":{"device_type":"one","alias":""}})",
        R"({"jsonrpc":"2.0","result":{"alias":5}})",
    };
    for (const char* w : wrong)
        EXPECT_FALSE(readGeneralConfig(reply(w))) << w;
    EXPECT_FALSE(readLogin(reply(R"({"jsonrpc":"2.0","result":{"token":7}})")));
    EXPECT_FALSE(readBusinessStatus(reply(R"({"jsonrpc":"2.0","result":{"business_status":3}})")));
    // cmd_port comes as digits in a text and is still read, unlike the word "one" above.
    const auto config = readGeneralConfig(reply(
        R"({"jsonrpc":"2.0","result":{"device_type":2,"alias":"1/jPrzE=","cmd_port":"64999",)"
        R"("udp_port":65010}})"));
    ASSERT_TRUE(config);
    EXPECT_EQ(config->alias, QStringLiteral("坐席1"));
    EXPECT_EQ(config->cmdPort, 64999);
    EXPECT_EQ(config->expiresIn, 0);  // missing members read as 0

    const Reply err = reply(R"({"jsonrpc":"2.0","error":{"code":1011,"message":"bad"}})");
    EXPECT_EQ(err.errorCode(), 1011);
    EXPECT_EQ(err.errorMessage(), "bad");
    const auto progress =
        readUpgradeProgress(reply(R"({"jsonrpc":"2.0","result":{"hardid":"D1","return":1}})"));
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->code, 1);
}

}  // namespace
}  // namespace vx::extender
