// The codec client's transports and bookkeeping: the HTTP request as it goes out, the choice
// of transport, the last error, masking of account fields, time-outs and the stop flag.

#include "codec_emulator_fixture.h"
#include "codecs/decoder_texts.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/util/base64_variant.h"

#include "codecs/codec_http.h"
#include "codecs/media/tcp_exchange.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <ctime>
#include <QJsonDocument>

namespace vx::codecs::test {
namespace {

using codecemu::CodecFaults;

class DecoderClient : public CodecEmulatorTest {};

// Two calls go through one client, so a ClientTime header that piled up instead of being replaced
// would show as a count of 2 on the second request.
TEST_F(DecoderClient, PostsHttp10ToTheBaseUrlWithOneClientTimeEach) {
    DecoderHelper d;
    configure(d, Transport::Http);
    // Taken with the same conversion that reads local time as UTC. A true Unix time would differ
    // from the header by the zone's offset.
    const qint64 before = dateTimeToUnixSecs(QDateTime::currentDateTime());
    ASSERT_EQ(d.reboot(), 0);
    ASSERT_EQ(d.applyPreConnect(), 0);
    const auto log = emu().requests();
    ASSERT_EQ(log.size(), 2u);
    for (const auto& r : log) {
        const QList<QByteArray> lines = r.headers.split('\n');
        // Splitting at the line feed leaves the carriage return on each line, hence the trimming.
        EXPECT_EQ(lines.first().trimmed(), "POST / HTTP/1.0");
        int clientTimes = 0;
        for (const QByteArray& l : lines) {
            if (l.startsWith("ClientTime:")) {
                ++clientTimes;
                // The 11 characters skipped are "ClientTime:". The tolerance of 5 seconds covers
                // the time that passes between taking the reference and sending the second
                // request.
                EXPECT_NEAR(l.mid(11).trimmed().toLongLong(), before, 5);
            }
        }
        EXPECT_EQ(clientTimes, 1);
        EXPECT_TRUE(r.headers.contains("Content-Type: application/json"));
        EXPECT_TRUE(r.headers.contains(
            "User-Agent: Mozilla/3.0 (compatible; korvane http application client.)"));
        EXPECT_EQ(r.via, QStringLiteral("http"));
    }
}

TEST_F(DecoderClient, TextsTravelInTheSystemCodePageAndComeBackWhole) {
    DecoderHelper d;
    configure(d, Transport::Http);
    const QString name = QStringLiteral("大门 \"北\"\\1");
    ASSERT_EQ(d.setOsd(2, name, "255", 1, 2, 1), 0);
    // The body is decoded from GBK before the search, and the name is looked for in its escaped
    // form: quotes and the backslash each gain a backslash in the JSON text.
    EXPECT_TRUE(gbk::decode(lastBody()).contains(QStringLiteral(R"("ChnName":"大门 \"北\"\\1")")));
    QJsonArray osd;
    ASSERT_EQ(d.getOsd({2}, osd), 1);
    EXPECT_EQ(osd.at(0).toObject().value("ChnName").toString(), name);
}

// useHttp wins over the slot, and without it a slot of 0 still means HTTP. Slot 300 is 256 + 44,
// so the link sees 44.
TEST_F(DecoderClient, TransportFollowsUseHttpAndTheSlot) {
    const struct {
        bool useHttp;
        int slot;
        const char* via;
        int linkSlot;
    } cases[] = {
        {true, 1, "http", -1},
        {false, 0, "http", -1},            // no slot: still over HTTP
        {false, 1, "pass-through", 1},     //
        {false, 300, "pass-through", 44},  // the slot's low byte
    };
    for (const auto& c : cases) {
        emu().clearRequests();
        // Reset to a value that is no slot, so a case over HTTP also proves that the link was left
        // alone.
        link->lastSlot = -1;
        DecoderHelper d;
        // The fields under test are set after configure(), so that they override what it chose for
        // the transport.
        configure(d, Transport::Http);
        d.useHttp = c.useHttp;
        d.cardSlot = c.slot;
        d.ctrlPort = 2;
        d.reboot();
        const auto log = emu().requests();
        ASSERT_EQ(log.size(), 1u) << c.slot;
        EXPECT_EQ(log[0].via, QString::fromLatin1(c.via)) << c.slot;
        EXPECT_EQ(link->lastSlot, c.linkSlot) << c.slot;
        if (c.linkSlot >= 0) {
            EXPECT_EQ(link->lastPort, 2);
        }
    }
}

// configure() is left out on purpose here, so the client has no link. The call must fail with a
// text and must not fall back to HTTP, which the request count of 0 shows.
TEST_F(DecoderClient, ThePassThroughWithoutALinkIsReportedNotPretended) {
    DecoderHelper d;
    d.useHttp = false;
    d.cardSlot = 1;
    EXPECT_EQ(d.reboot(), -1);
    EXPECT_FALSE(d.lastError().isEmpty());
    EXPECT_EQ(emu().requestCount(), 0);
}

TEST_F(DecoderClient, LastErrorNamesTheFailureAndASuccessClearsIt) {
    DecoderHelper d;
    configure(d, Transport::Http);
    // Same port as the emulator but another loopback address, so the request reaches no codec.
    d.baseUrl = codecBaseUrl(QStringLiteral("127.0.0.23"), run->port());  // nobody listens
    EXPECT_EQ(d.reboot(), -1);
    EXPECT_TRUE(d.lastError().startsWith(d.baseUrl + QStringLiteral(" <- ")))
        << d.lastError().toStdString();
    // The same client is used again, so an error text left over from the failed call would be
    // seen.
    d.baseUrl = codecBaseUrl(kCodecA, run->port());
    EXPECT_EQ(d.reboot(), 0);
    EXPECT_TRUE(d.lastError().isEmpty());
}

TEST_F(DecoderClient, ASilentCodecEndsInTheReadTimeOut) {
    CodecFaults f;
    f.silent = true;
    emu().setFaults(kCodecA, f);
    DecoderHelper d;
    configure(d, Transport::Http);
    // The first value limits the connect and the second the wait for the answer. The codec accepts
    // the request and stays silent, so the 300 ms are what ends the call; the 2000 ms checked
    // below leave room for a slow machine.
    d.setTimeouts(1000, 300);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(d.reboot(), -1);
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_TRUE(d.lastError().contains(linkFailureText(LinkFailure::ReadTimedOut)))
        << d.lastError().toStdString();
    // A client still marked busy after a time-out could not be told from one with a call in
    // progress.
    EXPECT_FALSE(d.busy());
}

// The CPU time this thread has used, in milliseconds.
double threadCpuMs() {
    timespec ts{};
    // This clock counts the calling thread alone and stands still while it sleeps, so a loop that
    // polls without waiting shows up and a proper wait does not.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // For example, 1 s and 500000000 ns give 1500.
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// A loopback port nobody listens on.
quint16 closedPort() {
    // Port 0 lets the system choose a free port. Closing the probe then leaves a number at which a
    // connect is refused, and a failed listen returns 0, which the caller checks.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

TEST_F(DecoderClient, ARefusedConnectionFailsAtOnceWithoutSpinning) {
    const quint16 port = closedPort();
    ASSERT_NE(port, 0);
    DecoderHelper d;
    configure(d, Transport::Http);
    d.baseUrl = codecBaseUrl(QStringLiteral("127.0.0.1"), port);
    // Two minutes, so that a client which ignores the refusal and waits for the connect time-out
    // clearly misses the limit of half that time.
    constexpr int kConnectTimeoutMs = 120000;
    d.setTimeouts(kConnectTimeoutMs, 3000);
    QElapsedTimer t;
    t.start();
    // Read on the thread that calls reboot(), because work done on another thread would not be
    // counted.
    const double cpuBefore = threadCpuMs();
    EXPECT_EQ(d.reboot(), -1);
    const double cpu = threadCpuMs() - cpuBefore;
    // Far below the connect time-out, in CPU time and in time waited.
    EXPECT_LT(cpu, 500.0);
    EXPECT_LT(t.elapsed(), kConnectTimeoutMs / 2);
    EXPECT_TRUE(d.lastError().contains(QStringLiteral("refused"), Qt::CaseInsensitive))
        << d.lastError().toStdString();
}

TEST_F(DecoderClient, ATricklingCodecEndsAtTheAnswerDeadline) {
    CodecFaults f;
    f.trickleMs = 40;  // the answer (above 100 bytes) would take more than four seconds
    emu().setFaults(kCodecA, f);
    DecoderHelper d;
    configure(d, Transport::Http);
    // The bytes come 40 ms apart, well inside the 400 ms. A time-out that started anew with every
    // byte would therefore not fire, and the call ends in time only if the limit covers the answer
    // as a whole.
    d.setTimeouts(1000, 400);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(d.reboot(), -1);
    EXPECT_LT(t.elapsed(), 2500);
    EXPECT_TRUE(d.lastError().contains(linkFailureText(LinkFailure::ReadTimedOut)))
        << d.lastError().toStdString();
    // Without the fault the same client gets its answer: the deadline is no shorter than that.
    emu().setFaults(kCodecA, CodecFaults());
    EXPECT_EQ(d.reboot(), 0);
}

TEST_F(DecoderClient, AnAnswerIsReadInTheCharsetItDeclares) {
    const QString devId = QStringLiteral("解码器一号·甲");
    // The id holds Chinese text, so an answer read in the wrong charset gives a different string
    // instead of passing by chance, as plain ASCII would.
    emu().withState(kCodecA, [&](codecemu::CodecState& s) { s.devId = devId; });
    // The two spellings of UTF-8 check that the charset name is matched without regard to case.
    for (const char* charset : {"", "GB2312", "UTF-8", "utf-8", "GBK"}) {
        SCOPED_TRACE(charset);
        CodecFaults f;
        f.charset = charset;
        emu().setFaults(kCodecA, f);
        DecoderHelper d;
        configure(d, Transport::Http);
        const std::optional<DeviceInfo> info = d.getDeviceInfo();
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->devId, devId);
    }
}

TEST(CodecReplyCharset, ComesFromTheContentTypeAndDefaultsToTheSystemCodePage) {
    EXPECT_EQ(charsetOfContentType("text/html; charset=UTF-8"), "UTF-8");
    // The parameter name is matched in any case, the quotes are taken off, and the parameter that
    // follows is cut away.
    EXPECT_EQ(charsetOfContentType("application/json;Charset=\"gbk\" ; q=1"), "gbk");
    EXPECT_EQ(charsetOfContentType("text/html"), "");
    const QString text = QStringLiteral("北门");
    EXPECT_EQ(decodeReplyText(text.toUtf8(), "utf-8"), text);
    EXPECT_EQ(decodeReplyText(gbk::encode(text), ""), text);
    EXPECT_EQ(decodeReplyText(gbk::encode(text), "GB2312"), text);
    // A charset name that is not known falls back to GBK and does not fail or return an empty
    // text.
    EXPECT_EQ(decodeReplyText(gbk::encode(text), "x-unknown"), text);
    // Byte E9 is é in ISO-8859-1, so a declared charset other than GBK and UTF-8 is honoured too.
    EXPECT_EQ(decodeReplyText("caf\xe9", "ISO-8859-1"), QStringLiteral("café"));
}

TEST_F(DecoderClient, AStopFlagEndsAWaitEarly) {
    CodecFaults f;
    f.silent = true;
    emu().setFaults(kCodecA, f);
    // Declared before the client, which gets its address, so the flag is destroyed after the
    // client.
    std::atomic<bool> stop{false};
    DecoderHelper d;
    configure(d, Transport::Http);
    constexpr int kTimeoutMs = 120000;
    d.setTimeouts(kTimeoutMs, kTimeoutMs);
    d.setStopFlag(&stop);
    QElapsedTimer t;
    t.start();
    // Stops once the silent codec logged the request, so the wait is the answer's.
    std::thread stopper([&] {
        QElapsedTimer waited;
        waited.start();
        // Capped at 60 seconds, so the flag is set and join() returns even if no request ever
        // arrives.
        while (emu().requestCount() == 0 && waited.elapsed() < 60000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop = true;
    });
    // The call blocks this thread until it ends, which is why the flag has to be set from another
    // one.
    EXPECT_EQ(d.reboot(), -1);
    stopper.join();
    // Still one request: the stop must not lead to a second attempt.
    EXPECT_EQ(emu().requestCount(), 1);
    EXPECT_LT(t.elapsed(), kTimeoutMs / 2);  // the time-out was not waited out
}

TEST_F(DecoderClient, AccountFieldsNeverReachTheLog) {
    // The log callback appends to this list by reference, so it is declared ahead of the client
    // and outlives it.
    QStringList logged;
    DecoderHelper d;
    configure(d, Transport::Http);
    d.onLog = [&](const QString&, const QString& text) { logged << text; };
    ASSERT_EQ(d.addUser("admin", "admin", "guest", "s3cret!"), 0);
    QList<UserAccount> users;
    ASSERT_EQ(d.getUserList("admin", "admin", users), 2);
    // The count guards the loop below, which would pass without checking anything if nothing had
    // been logged.
    ASSERT_EQ(logged.size(), 4);
    // The encoded forms are searched for as well as the plain password, since a masked log must
    // show neither.
    for (const QString& secret : {encodeString2("s3cret!"), encodeString2("guest"),
                                  encodeString2("admin"), QStringLiteral("s3cret!")}) {
        for (const QString& line : logged)
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
    // The value is masked and the key stays, so a reader of the log still sees that the field was
    // sent.
    EXPECT_TRUE(logged[0].contains(QStringLiteral(R"("UserPass":"***")")));
}

TEST_F(DecoderClient, RefusedFrameRatesComeBackAsErrorCodes) {
    emu().withState(kCodecA, [](codecemu::CodecState& s) {
        // The limit of 30 lies below the 60 asked for, which makes the codec refuse the entry with
        // code 1801.
        s.videoParams[{1, 0}].insert("MaxFrameRate", 30);
    });
    DecoderHelper d;
    configure(d, Transport::Http);
    int errCount = 0;
    QList<int> errors;
    VideoParam v;
    v.frameRate = 60;
    // The return value says only that the call failed; the count and the list carry the codes.
    EXPECT_EQ(d.setVideoParam({v}, errCount, errors), -1);
    EXPECT_EQ(errCount, 1);
    EXPECT_EQ(errors, QList<int>{1801});
}

TEST_F(DecoderClient, GetChannelConfigNamesAnEmptyReply) {
    CodecFaults f;
    f.silent = true;
    emu().setFaults(kCodecA, f);
    DecoderHelper d;
    configure(d, Transport::PassThrough);
    d.setTimeouts(1000, 400);  // no answer comes
    // Starts with one entry, so the check for an empty array proves that a failed call clears what
    // the caller passed in.
    QJsonArray a{1};
    EXPECT_EQ(d.getChannelConfig(1, {1}, a), -1);
    EXPECT_TRUE(a.isEmpty());
    // Over the pass-through a missing answer is reported with this fixed text, trailing space
    // included, and not with the read time-out's text that HTTP gives.
    EXPECT_EQ(d.lastError(), QStringLiteral("The return value is null. "));
}

// An empty list is no answer, as for every list message; the caller can still tell it from
// the other failures (the card has no source on the panes asked).
TEST_F(DecoderClient, GetChannelConfigAnsweredWithAnEmptyListFails) {
    for (Transport t : {Transport::Http, Transport::PassThrough}) {
        SCOPED_TRACE(int(t));
        DecoderHelper d;
        configure(d, t);
        for (const QList<int>& panes : {QList<int>{0}, QList<int>{1, 2, 3, 4}}) {
            QJsonArray a{1};
            // Starts as the opposite of the expected result, as does the flag further down that
            // starts true, so a call that leaves it untouched fails the test.
            bool emptyList = false;
            EXPECT_EQ(d.getChannelConfig(2, panes, a, &emptyList), -1);
            EXPECT_TRUE(a.isEmpty());
            EXPECT_TRUE(emptyList);
            EXPECT_FALSE(d.lastError().isEmpty());
        }
        // Other failures are not an empty list.
        CodecFaults f;
        f.wrongMsgType = true;
        emu().setFaults(kCodecA, f);
        QJsonArray a;
        bool emptyList = true;
        EXPECT_EQ(d.getChannelConfig(2, {0}, a, &emptyList), -1);
        EXPECT_FALSE(emptyList);
        // The emulator is shared by both rounds, so a fault left in place would spoil the
        // pass-through round.
        emu().setFaults(kCodecA, CodecFaults());
    }
}

TEST_F(DecoderClient, PreConnectThenApplySwitchesEveryOutputAtOnce) {
    DecoderHelper d;
    configure(d, Transport::Http);
    // Window 1 gets a stream, and windows 2 to 4 are filled in as switched off, which makes the
    // list of four entries checked below.
    const QString list = completeChannelList(
        channelJson({1, 1, 3, 0, QStringLiteral("rtsp://10.0.0.1/a"), 554, 1, {}, {}}), 4);
    ASSERT_EQ(d.preConnectChannels(1, list), 0);
    // The codec has accepted the list but must not show it yet. The index operator is used because
    // the output may have no entry at this point.
    EXPECT_TRUE(emu().state(kCodecA).channels[1].empty());
    ASSERT_EQ(d.applyPreConnect(), 0);
    const auto s = emu().state(kCodecA);
    ASSERT_EQ(s.channels.at(1).size(), 4u);
    EXPECT_EQ(s.channels.at(1).at(1).value("Url").toString(), QStringLiteral("rtsp://10.0.0.1/a"));
    // The inner container is keyed by window number, from 1, so 4 is the last of its four entries
    // and not one past the end.
    EXPECT_EQ(s.channels.at(1).at(4).value("ChnEnable").toInt(), 0);
    EXPECT_EQ(s.applyCount, 1);
}

}  // namespace
}  // namespace vx::codecs::test
