#include "foundation/monitor/monitor_data_list.h"
#include "foundation/monitor/secret_masking.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThread>

using namespace vx;

TEST(MonitorDataList, KeepsTheLast500Records) {
    MonitorDataList list;
    QSignalSpy spy(&list, &MonitorDataList::recordsChanged);
    for (int i = 0; i < 501; ++i)
        list.add(QStringLiteral("->控制器"), QStringLiteral("p"), QByteArray::number(i + 1));
    ASSERT_EQ(list.count(), 500);
    EXPECT_EQ(list.at(0).data, QByteArray("2"));  // the first record went
    EXPECT_EQ(list.at(499).data, QByteArray("501"));
    EXPECT_EQ(spy.count(), 501);
    list.clear();
    EXPECT_EQ(list.count(), 0);
}

TEST(MonitorDataList, SkipsEmptyDataAndThePeriodicReads) {
    struct Case {
        QByteArray data;
        bool recorded;
    };
    const Case cases[] = {
        {QByteArray(), false}, {QByteArray("\0abc", 4), false},
        {"<REID>", false},     {"<RIS1>", false},
        {"<RIS2,1>", false},   {"<RIS3>", true},
        {"<REID", true},  // 5 bytes: shorter than the rule
        {"<open,1,2>", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(monitorDataFor(c.data).has_value(), c.recorded) << c.data.constData();
}

TEST(MonitorDataList, ShowsCodecMessagesDecodedWithAccountsMasked) {
    const QByteArray json = R"({"MsgType":301,"Param":{"User":"admin","PassWord":"s3cret"}})";
    const QByteArray frame = "<TMSG,1,2," + json.toBase64() + ">";
    // The closing bracket rides on the Base64 field and is ignored by the decoder.
    const std::optional<QByteArray> shown = monitorDataFor(frame);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->contains("admin"));
    EXPECT_TRUE(shown->contains("MsgType"));
    EXPECT_FALSE(shown->contains("s3cret"));
    EXPECT_TRUE(shown->startsWith("<TMSG,1,2,\""));

    // Without secrets a plain codec message is shown decoded, byte for byte.
    const QByteArray plain = R"({"MsgType":116,"Param":{"EthId":[0]}})";
    const std::optional<QByteArray> plainShown =
        monitorDataFor(QByteArray("<TMSG,1,1," + plain.toBase64() + ">"));
    ASSERT_TRUE(plainShown);
    EXPECT_TRUE(plainShown->contains(R"(""MsgType"":116)"));  // quoted as comma text

    // A reply line of another layout still has its account masked.
    const QByteArray reply = "TMSG,1,2," + json.toBase64();
    EXPECT_FALSE(monitorDataFor(reply)->contains("s3cret"));
}

TEST(SecretMasking, MasksPasswordsInLoginFramesAndJson) {
    EXPECT_EQ(maskSecretBytes("LOGIN admin pw12;", "pw12"), QByteArray("LOGIN admin ****;"));
    EXPECT_EQ(maskSecretBytes("\x01\x02\x03", "pw"), QByteArray("***"));
    EXPECT_EQ(maskSecretBytes("LOGIN admin", ""), QByteArray("LOGIN admin"));
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {R"({"Password":"a\"b","x":1})", R"({"Password":"***","x":1})"},
        {R"({"pwd" : 1234})", R"({"pwd" : "***"})"},
        {R"({"userPass":"x","name":"pass"})", R"({"userPass":"***","name":"pass"})"},
        {R"({"SecretKey":"k"})", R"({"SecretKey":"***"})"},
        {R"({"User":"admin"})", R"({"User":"admin"})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maskJsonSecrets(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(MonitorDataList, RecordsFromAnotherThreadArriveOnTheListsThread) {
    MonitorDataList list;
    QThread worker;
    QObject::connect(&worker, &QThread::started, [&list] {
        list.add(QStringLiteral("<-Net"), QString(), "<open,OK>");
        QThread::currentThread()->quit();
    });
    worker.start();
    ASSERT_TRUE(worker.wait(5000));
    EXPECT_EQ(list.count(), 0);  // not yet: handed over
    QSignalSpy spy(&list, &MonitorDataList::recordsChanged);
    EXPECT_TRUE(spy.wait(2000));
    EXPECT_EQ(list.count(), 1);
}
