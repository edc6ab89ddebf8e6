#include "foundation/monitor/monitor_data_list.h"
#include "foundation/app/debug_log.h"
#include "foundation/monitor/monitor_text.h"
#include "foundation/monitor/secret_masking.h"

#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

#include <QFile>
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

TEST(MonitorDataList, RecordsTheHeadOfLongFramesWithSecretsMasked) {
    constexpr qsizetype kMax = MonitorDataList::kMaxRecordBytes;
    const QByteArray secret = "rtsp://cam:hunter22@10.0.0.7/s";
    struct Case {
        const char* what;
        QByteArray data;
        QByteArray shownHead;  // what the record starts with
    };
    const Case cases[] = {
        {"largest datagram", QByteArray(65507, 'x'), QByteArray(kMax, 'x')},
        {"one byte over", QByteArray(kMax + 1, 'y'), QByteArray(kMax, 'y')},
        {"at the limit", QByteArray(kMax, 'z'), QByteArray(kMax, 'z')},
        // The password lies across the cut: masked all the same.
        {"secret across the cut", QByteArray(kMax - 12, ' ') + secret + QByteArray(60000, ' '),
         QByteArray(kMax - 12, ' ') + "rtsp://cam:*"},
    };
    MonitorDataList list;
    for (const Case& c : cases) {
        const std::optional<QByteArray> shown = monitorDataFor(c.data);
        ASSERT_TRUE(shown) << c.what;
        EXPECT_TRUE(*shown == c.shownHead) << c.what << ": " << shown->size() << " bytes";
        EXPECT_LE(shown->capacity(), kMax + 64) << c.what;
        list.add(QStringLiteral("<-控制器"), QStringLiteral("p"), c.data);
    }
    // Records of floods of large frames stay within the list's size times the cut.
    for (int i = 0; i < MonitorDataList::kCapacity; ++i)
        list.add(QStringLiteral("<-控制器"), QStringLiteral("p"), QByteArray(65507, 'f'));
    qsizetype held = 0;
    for (const MonitorRecord& r : list.records())
        held += r.data.capacity();
    EXPECT_LE(held, MonitorDataList::kCapacity * (kMax + 64));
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

TEST(SecretMasking, MasksEverySecretATextShowsAndKeepsTheRest) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        // URL credentials anywhere in a text, also JSON-escaped; the user name stays.
        {"rtsp://admin:12345@10.0.0.7:554/ch1", "rtsp://admin:***@10.0.0.7:554/ch1"},
        {R"({"Url":"rtsp://cam:p@ss@10.0.0.7/s"})", R"({"Url":"rtsp://cam:***@10.0.0.7/s"})"},
        {R"({"Url":"rtsp:\/\/cam:pw@h\/s"})", R"({"Url":"rtsp:\/\/cam:***@h\/s"})"},
        {"open http://u:pw@h/x and http://h2:80/y", "open http://u:***@h/x and http://h2:80/y"},
        {"rtsp://admin@10.0.0.7/ch1", "rtsp://admin@10.0.0.7/ch1"},
        // Password members and pairs.
        {R"({"User":"admin","Password":"12345"})", R"({"User":"admin","Password":"***"})"},
        {"/cgi?user=admin&password=12345&ch=1", "/cgi?user=admin&password=***&ch=1"},
        {"Pass=secret1", "Pass=***"},
        {"<Username>a</Username><wsse:Password Type=\"x\">pw</wsse:Password>",
         "<Username>a</Username><wsse:Password Type=\"x\">***</wsse:Password>"},
        // Nothing to hide.
        {"<open,1,2>", "<open,1,2>"},
        {"通道 3 = 大厅", "通道 3 = 大厅"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maskSecrets(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // Bytes of any code page come back as they were around the mask.
    const QByteArray head = QByteArray("\xB4\xF3\xCC\xFC\x00\xFF", 6);
    EXPECT_EQ(maskSecretsInBytes(QByteArray(head + " rtsp://a:b@h")),
              QByteArray(head + " rtsp://a:***@h"));
}

// What a decoder switch logs: the channel's JSON with the camera's account and its URL.
TEST(MonitorDataList, RecordsAndSavedFilesHoldNoCameraPassword) {
    test::TempDataRoot root;
    MonitorDataList list;
    list.add(QStringLiteral("->Net"), QStringLiteral("rtsp://admin:cam-pw@10.0.0.7"),
             R"(DoSwitchDecSource 1.0 {"Url":"rtsp://admin:cam-pw@10.0.0.7/1",)"
             R"("UserName":"admin","Password":"cam-pw"})");
    list.add(QStringLiteral("<-Net"), QStringLiteral("x"), "GET /?password=cam-pw");
    ASSERT_EQ(list.count(), 2);
    for (const MonitorRecord& r : list.records()) {
        EXPECT_FALSE(r.data.contains("cam-pw")) << r.data.constData();
        EXPECT_FALSE(r.portText.contains(QStringLiteral("cam-pw"))) << r.portText.toStdString();
    }
    const QString path = root.file(QStringLiteral("monitor.txt"));
    for (bool ascii : {true, false}) {
        ASSERT_TRUE(saveMonitorRecords(list.records(), ascii, path));
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        EXPECT_FALSE(text.contains("cam-pw"));
        if (ascii) {
            EXPECT_TRUE(text.contains("admin:***@10.0.0.7")) << text.constData();
        } else {
            EXPECT_FALSE(text.contains(QByteArray("cam-pw").toHex(' ').toUpper()));
        }
    }
}

namespace {
QStringList gLogged;
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    gLogged << text;
}
}  // namespace

TEST(SecretMasking, TheDebugLogShowsNoCredentials) {
    gLogged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    debugLog(QStringLiteral("Decoder"),
             QStringLiteral(R"(http://10.0.0.9/ -> {"Url":"rtsp://u:cam-pw@h/1"})"));
    qInstallMessageHandler(previous);
    ASSERT_EQ(gLogged.size(), 1);
    EXPECT_FALSE(gLogged[0].contains(QStringLiteral("cam-pw"))) << gLogged[0].toStdString();
    EXPECT_TRUE(gLogged[0].contains(QStringLiteral("rtsp://u:***@h/1")));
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
