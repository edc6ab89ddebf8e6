/*
 * Checks the firmware upload from single packets up to the worker object. The packet test calls
 * plain functions; the fixture tests run an upload against an emulated receiver and compare the
 * returned outcome with the record the receiver kept. An upload announces size and MD5, sends the
 * data packets, then the finish and the end. Faults set on the receiver bend one step of this and
 * stay in force until the next setFaults. The oversized reply comes from a bare TCP server,
 * because its header has to be forged.
 */
#include "codec_emulator/firmware_receiver.h"
#include "codecs/boxes/firmware_upload.h"
#include "testsupport/free_port.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace vx::codecs {
namespace {

const QString kBox = QStringLiteral("127.0.0.31");

TEST(FirmwarePacket, HeaderFieldsAndReplyRule) {
    const QByteArray p = firmwareCommandPacket(QString::fromLatin1(kFirmwareFinishText));
    // A 32-byte header and the 17 characters of the text: 3 + 6 + 6 letters and two tabs. The
    // total length in the header counts both parts, hence 49.
    ASSERT_EQ(p.size(), 32 + 17);
    EXPECT_EQ(p.left(4), QByteArray("PKGH"));
    const auto h = parseFirmwareHeader(p);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->kind, 1u);
    EXPECT_EQ(h->payloadLength, 17u);
    EXPECT_EQ(h->totalLength, 49u);
    // The stretches at 4, 16 and 28 carry no field and must be zero, so a value written at a wrong
    // offset shows up here.
    EXPECT_EQ(p.mid(4, 4), QByteArray(4, '\0'));
    EXPECT_EQ(p.mid(16, 8), QByteArray(8, '\0'));
    EXPECT_EQ(p.mid(28, 4), QByteArray(4, '\0'));
    EXPECT_EQ(p.mid(32), QByteArray("CMD\tUPDATE\tFINISH"));
    EXPECT_EQ(parseFirmwareHeader(firmwarePacketHeader(FirmwareKind::Data, 524288))->kind, 2u);

    // Only the last two characters count, in either case: "xOk" passes, "OK." does not, and a
    // reply shorter than two characters fails.
    struct Case {
        const char* reply;
        bool ok;
    } cases[] = {{"CMD\tUPDATE\tSTART\tOK", true}, {"ok", true}, {"xOk", true},
                 {"OK.", false},                   {"K", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(firmwareReplyOk(QString::fromLatin1(c.reply)), c.ok) << c.reply;

    // The count rounds up: 1048576 is exactly 2 * 524288, one byte more needs a third packet, and
    // an empty file has none.
    EXPECT_EQ(firmwarePacketCount(0), 0);
    EXPECT_EQ(firmwarePacketCount(1048576), 2);
    // The digest goes in as raw bytes and comes out as 32 upper-case hex digits, after the size in
    // decimal.
    EXPECT_EQ(firmwarePacketCount(1048577), 3);
    EXPECT_EQ(firmwareAnnounceText(0, QCryptographicHash::hash("", QCryptographicHash::Md5)),
              QStringLiteral("CMD\tUPDATE\tSTART\t0\tD41D8CD98F00B204E9800998ECF8427E"));
}

// Each test gets a fresh receiver and directory, so faults and upload records carry over within a
// test but not into the next one.
class FirmwareUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Port 0 lets the system choose a free port; options() asks the running receiver for it,
        // so it can only be called after this.
        run = std::make_unique<codecemu::RunningFirmwareReceiver>(
            QList<QHostAddress>{QHostAddress(kBox)}, 0);
        ASSERT_TRUE(run->started()) << run->error().toStdString();
    }

    // Byte i is (7 * i + 3) mod 256, so the data starts 3, 10, 17 and repeats after 256 bytes. The
    // size is part of the name: a second call with the same size overwrites the first file.
    QString file(qint64 size) {
        const QString path = dir.filePath(QStringLiteral("fw-%1.bin").arg(size));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray data(size, '\0');
        for (qint64 i = 0; i < size; ++i)
            data[i] = char((i * 7 + 3) & 0xFF);
        // The destructor of f flushes and closes the file on return, before the caller hands the
        // path to an upload.
        f.write(data);
        return path;
    }

    // Returns a copy that a test may change before use. The waits are two seconds so that a stuck
    // exchange fails soon.
    FirmwareUploadOptions options(const QString& path) {
        FirmwareUploadOptions o;
        o.host = kBox;
        o.port = run->port();
        o.file = path;
        o.connectTimeoutMs = 2000;
        o.ioTimeoutMs = 2000;
        return o;
    }

    codecemu::FirmwareReceiver& box() { return run->receiver(); }
    // The last upload once the box has seen its end (or after a second).
    codecemu::FirmwareUploadRecord lastEnded() {
        // The receiver may note the end only after uploadFirmware has returned, so its record is
        // polled instead of read at once.
        const bool ended = QTest::qWaitFor(
            [this] { return !box().uploads().empty() && box().uploads().back().ended; }, 5000);
        // With no record, back() would be undefined; the test is marked as failed and goes on with
        // a default record.
        if (box().uploads().empty()) {
            ADD_FAILURE() << "the box saw no upload";
            return {};
        }
        EXPECT_TRUE(ended) << "the box did not see the upload's end";
        return box().uploads().back();
    }

    QTemporaryDir dir;
    std::unique_ptr<codecemu::RunningFirmwareReceiver> run;
    // For uploads that are meant to run through; it stays false. A test that aborts brings its own
    // flag.
    std::atomic<bool> noAbort{false};
};

TEST_F(FirmwareUploadTest, SendsFilesOfEdgeSizesWhole) {
    struct Case {
        qint64 size;
        QList<int> packets;
    } cases[] = {{0, {}}, {1048576, {524288, 524288}}, {1048577, {524288, 524288, 1}}};
    for (const Case& c : cases) {
        QList<std::pair<int, int>> steps;
        const FirmwareResult r = uploadFirmware(options(file(c.size)), noAbort, nullptr,
                                                [&](int v, int m) { steps.append({v, m}); });
        EXPECT_EQ(r.outcome, FirmwareOutcome::Done) << c.size << r.detail.toStdString();
        EXPECT_EQ(r.packetCount, c.packets.size());
        const auto last = lastEnded();
        EXPECT_EQ(last.announcedSize, c.size);
        EXPECT_EQ(last.packetSizes, c.packets);
        EXPECT_TRUE(last.md5Matches);
        EXPECT_TRUE(last.accepted);
        EXPECT_TRUE(last.ended);
        EXPECT_FALSE(last.aborted);
        EXPECT_TRUE(last.fault.isEmpty()) << last.fault.toStdString();
        // The bar's maximum is packets + 1; after packet i it shows i + 1.
        const int max = int(c.packets.size()) + 1;
        // Three packets give a maximum of 4 and the steps 0, 2, 3, 4, 4: value 1 is skipped, and
        // the maximum comes once after the last packet and once at the close. An empty file gives
        // 0, 1 with maximum 1.
        QList<std::pair<int, int>> expected{{0, max}};
        for (int i = 1; i <= c.packets.size(); ++i)
            expected.append({i + 1, max});
        expected.append({max, max});
        EXPECT_EQ(steps, expected) << c.size;
    }
}

TEST_F(FirmwareUploadTest, RefusalsAndFailuresSayWhy) {
    const QString small = file(1000);
    // Nothing is sent for a missing target or file.
    FirmwareUploadOptions o = options(small);
    o.host.clear();
    EXPECT_EQ(uploadFirmware(o, noAbort).outcome, FirmwareOutcome::NoTarget);
    EXPECT_EQ(uploadFirmware(options(dir.filePath(QStringLiteral("none.bin"))), noAbort).outcome,
              FirmwareOutcome::FileMissing);
    EXPECT_TRUE(box().uploads().empty());

    // A box that refuses the announce gets no data and no end.
    codecemu::FirmwareFaults refuse;
    refuse.refuse = true;
    box().setFaults(refuse);
    FirmwareResult r = uploadFirmware(options(small), noAbort);
    EXPECT_EQ(r.outcome, FirmwareOutcome::NotReady);
    EXPECT_EQ(firmwareOutcomeText(r, kBox, small), QStringLiteral("服务器可能未准备好..."));
    // The checks below are about things that must not arrive, so late ones get a moment to show
    // up. lastEnded() does not fit here, as it would report the missing end as a failure.
    QTest::qWait(50);
    EXPECT_EQ(box().uploads().back().packets, 0);
    EXPECT_FALSE(box().uploads().back().ended);

    // A finish answered with a text that does not end in OK fails, and the end still goes.
    codecemu::FirmwareFaults wrong;
    wrong.wrongReply = true;
    box().setFaults(wrong);
    r = uploadFirmware(options(small), noAbort);
    EXPECT_EQ(r.outcome, FirmwareOutcome::Rejected);
    EXPECT_EQ(firmwareOutcomeText(r, kBox, small), QStringLiteral("升级失败..."));
    EXPECT_TRUE(lastEnded().ended);

    // A closed port: the address, ":::" and the failure.
    box().setFaults({});
    FirmwareUploadOptions closed = options(small);
    // The receiver is still running on its own port, so a port with no listener is needed to make
    // the connect fail.
    closed.port = vx::test::freeTcpPort(QHostAddress(kBox));
    ASSERT_NE(closed.port, 0);
    r = uploadFirmware(closed, noAbort);
    EXPECT_EQ(r.outcome, FirmwareOutcome::ConnectFailed);
    EXPECT_EQ(firmwareOutcomeText(r, kBox, small), kBox + QStringLiteral(":::连接失败..."));
}

TEST_F(FirmwareUploadTest, RefusesFilesOfTwoGibibytesBeforeConnecting) {
    const QString path = dir.filePath(QStringLiteral("huge.bin"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The cast comes before the shift because 2147483648 is one more than a 32-bit int can hold.
    ASSERT_TRUE(f.resize(qint64(1) << 31));  // sparse
    f.close();
    const FirmwareResult r = uploadFirmware(options(path), noAbort);
    EXPECT_EQ(r.outcome, FirmwareOutcome::FileTooLarge);
    EXPECT_TRUE(box().uploads().empty());
}

TEST_F(FirmwareUploadTest, AbortInTheMiddleSendsAbortAndEndButNoFinish) {
    std::atomic<bool> abort{false};
    const FirmwareResult r =
        uploadFirmware(options(file(10 * kFirmwarePacketBytes)), abort, nullptr,
                       [&](int value, int) {
                           // After packet i the bar shows i + 1, so 5 means four of the ten
                           // packets are out. Setting the flag inside the callback stops the
                           // upload at a known packet, which makes the exact counts below
                           // possible.
                           if (value == 5)  // packet 4 went out
                               abort.store(true);
                       });
    EXPECT_EQ(r.outcome, FirmwareOutcome::Aborted);
    EXPECT_EQ(r.packetsSent, 4);
    const auto last = lastEnded();
    EXPECT_EQ(last.packets, 4);
    EXPECT_TRUE(last.aborted);
    EXPECT_FALSE(last.finished);
    EXPECT_TRUE(last.ended);
}

TEST_F(FirmwareUploadTest, BoxThatGoesSilentEndsTheUploadAfterTheWait) {
    codecemu::FirmwareFaults silent;
    silent.silentAfter = 1;
    box().setFaults(silent);
    // The file has to be larger than what the socket buffers take in. A small one could be handed
    // over whole although the box no longer reads, and the packet count would then reach the
    // total.
    FirmwareUploadOptions o = options(file(40 * kFirmwarePacketBytes));
    o.ioTimeoutMs = 300;
    QElapsedTimer t;
    t.start();
    const FirmwareResult r = uploadFirmware(o, noAbort);
    EXPECT_EQ(r.outcome, FirmwareOutcome::Broken);
    EXPECT_LT(r.packetsSent, 40);
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_TRUE(firmwareOutcomeText(r, kBox, o.file).startsWith(QStringLiteral("升级失败...")));
}

// A box whose reply announces more than 64 KiB is not read.
TEST(FirmwareReply, OversizedReplyIsRefused) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        QTcpSocket* s = server.nextPendingConnection();
        QByteArray h = firmwarePacketHeader(FirmwareKind::Command, 0);
        // The header is built for an empty payload, then its announced length at offset 12 is
        // raised to one byte over the limit. No payload follows, so the refusal must come from the
        // header alone.
        qToLittleEndian<quint32>(kFirmwareMaxReplyBytes + 1, h.data() + 12);
        s->write(h);
    });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.bin"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc");
    f.close();
    FirmwareUploadOptions o;
    o.host = QStringLiteral("127.0.0.1");
    o.port = server.serverPort();
    o.file = path;
    o.ioTimeoutMs = 2000;
    // The server lives in this thread and answers only while the event loop turns. A direct
    // uploadFirmware call would block that loop; the worker leaves it free to run in done.wait().
    FirmwareUpload upload;
    QSignalSpy done(&upload, &FirmwareUpload::finished);
    ASSERT_TRUE(upload.start(o));
    EXPECT_FALSE(upload.start(o));  // one at a time
    ASSERT_TRUE(done.wait(5000));
    const auto r = done.takeFirst().at(0).value<FirmwareResult>();
    EXPECT_EQ(r.outcome, FirmwareOutcome::Broken);
    EXPECT_TRUE(r.detail.contains(QStringLiteral("refused"))) << r.detail.toStdString();
    EXPECT_FALSE(upload.running());
}

TEST_F(FirmwareUploadTest, WorkerReportsProgressAndStopsWhenDestroyed) {
    auto upload = std::make_unique<FirmwareUpload>();
    QSignalSpy progress(upload.get(), &FirmwareUpload::progress);
    QSignalSpy done(upload.get(), &FirmwareUpload::finished);
    ASSERT_TRUE(upload->start(options(file(3 * kFirmwarePacketBytes))));
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(done.takeFirst().at(0).value<FirmwareResult>().outcome, FirmwareOutcome::Done);
    ASSERT_FALSE(progress.isEmpty());
    // Three packets make a maximum of 4, and the last step reaches it.
    EXPECT_EQ(progress.last().at(0).toInt(), 4);
    EXPECT_EQ(progress.last().at(1).toInt(), 4);

    // A box that stops taking data: destroying the upload ends it at once.
    codecemu::FirmwareFaults silent;
    silent.silentAfter = 0;
    box().setFaults(silent);
    ASSERT_TRUE(upload->start(options(file(30 * kFirmwarePacketBytes))));
    // Gives the worker time to get into the transfer, so that the reset below meets an upload in
    // progress.
    QTest::qWait(200);
    QElapsedTimer t;
    t.start();
    upload.reset();
    // The bound equals the I/O timeout from options(): a destructor that merely sat out a full
    // wait would not pass.
    EXPECT_LT(t.elapsed(), 2000);
}

}  // namespace
}  // namespace vx::codecs
