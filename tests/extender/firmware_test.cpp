/*
 * Follows a firmware image along its whole path: its head is read and its file checked, it is
 * published into a folder, a TFTP service offers that folder, and an emulated box fetches it from
 * there. One helper builds the images in memory, so a test can compare what came over the network
 * byte for byte with what it built. The services take a port picked by the system, which can only
 * be read after the start. Some peers fetch a whole file, others only send a request and keep the
 * first answer.
 */
#include "extender_fixture.h"

#include "extender/firmware.h"
#include "extender/firmware_upgrade.h"
#include "extender/tftp_server.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSet>
#include <QUdpSocket>
#include <QtConcurrent/QtConcurrentRun>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vx::extender::test {
namespace {

// Fills the image with 0x5a and then overwrites three places: four little-endian bytes at 0, the
// version at 1024 and the kind at 1056, 32 bytes each. Both replace calls swap equal lengths, so
// the result keeps `size` as long as that is at least 1088.
QByteArray firmware(const char* kind, const char* version, int size = 4096,
                    quint32 magic = 0x20010000) {
    QByteArray b(size, '\x5a');
    qToLittleEndian(magic, b.data());
    // The version goes in with a blank before it and NULs behind, while the head test expects
    // plain "V2.1.0": the reader has to drop both.
    QByteArray v = QByteArray(" ") + version + QByteArray(32, '\0');
    b.replace(1024, 32, v.left(32));
    QByteArray k = QByteArray(kind) + QByteArray(32, ' ');
    b.replace(1056, 32, k.left(32));
    return b;
}

// ASSERT_TRUE leaves only this helper, so after a failed open the calling test goes on. The file
// is closed on return, before anyone else opens it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ExtenderFirmware, HeadsSizesAndKinds) {
    const FirmwareHead h = readFirmwareHead(firmware("TX", "V2.1.0"));
    EXPECT_TRUE(h.valid);
    EXPECT_EQ(h.version, "V2.1.0");
    EXPECT_EQ(h.deviceKind, "TX");
    EXPECT_TRUE(readFirmwareHead(firmware("RX", "1", 2048, 0x20000000)).valid);
    EXPECT_FALSE(readFirmwareHead(firmware("RX", "1", 2048, 0)).valid);
    EXPECT_FALSE(readFirmwareHead(firmware("RX", "1", 2048, 0x21000000)).valid);
    EXPECT_TRUE(readFirmwareHead(firmware("RX", "1", 2048, 0x30000000)).valid);  // bit 28 is not tested

    QTemporaryDir dir;
    // The size limit is inclusive: exactly kMaxFirmwareSize bytes pass and one more is TooLarge.
    // The kind is compared without regard to case, and a file of NULs must come out as
    // NotFirmware, not as WrongKind.
    const struct {
        QByteArray bytes;
        const char* kind;
        FirmwareCheck expected;
    } cases[] = {
        {firmware("RX", "1", int(kMaxFirmwareSize)), "RX", FirmwareCheck::Ok},
        {firmware("RX", "1", int(kMaxFirmwareSize) + 1), "RX", FirmwareCheck::TooLarge},
        {firmware("rx", "1"), "RX", FirmwareCheck::Ok},
        {firmware("RX", "1"), "TX", FirmwareCheck::WrongKind},
        {QByteArray(4096, '\0'), "RX", FirmwareCheck::NotFirmware},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::number(n++));
        writeFile(path, c.bytes);
        FirmwareHead head;
        // n was already raised when the file was named, so a failure message counts from 1: "5"
        // means the fifth case, in the file named "4".
        EXPECT_EQ(checkFirmwareFile(path, c.kind, &head), c.expected) << n;
    }
    FirmwareHead head;
    EXPECT_EQ(checkFirmwareFile(dir.filePath("missing"), "RX", &head), FirmwareCheck::Unreadable);
    EXPECT_EQ(crc32Hex("123456789"), "CBF43926");
    EXPECT_EQ(upgradeDateText(QDate(2017, 9, 29)), "170929");
}

TEST(ExtenderFirmware, PublishingCleansOlderFilesButNeverTheCopy) {
    QTemporaryDir dir, source;
    const QString folder = dir.filePath("data");
    QDir().mkpath(folder + "/sub");
    const QDate today(2026, 12, 14);
    const QDateTime old(QDate(2026, 12, 1), QTime(8, 0));
    // The time is set after the write, because writing would bring it back to now. setFileTime
    // needs an open file, and ReadWrite keeps the content where WriteOnly would empty it.
    auto oldFile = [&](const QString& path) {
        writeFile(path, "x");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    };
    oldFile(folder + "/old.bin");
    oldFile(folder + "/sub/older.bin");
    oldFile(folder + "/fw.bin");  // the name about to be published
    writeFile(folder + "/today.bin", "y");
    const QString file = source.filePath("fw.bin");
    writeFile(file, firmware("TX", "3"));
    {
        // The block closes the file before it is published. A copy that took over this old time
        // would look like a leftover to the cleaning, yet fw.bin must still be there afterwards.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(old, QFileDevice::FileModificationTime);  // an old source file
    }
    const PublishedFirmware p = publishFirmware(file, folder, today);
    ASSERT_FALSE(p.path.isEmpty()) << qPrintable(p.error);
    EXPECT_EQ(p.name, "fw.bin");
    EXPECT_EQ(p.size, 4096);
    EXPECT_EQ(p.crc, crc32Hex(firmware("TX", "3")));
    EXPECT_TRUE(QFile::exists(folder + "/fw.bin"));
    EXPECT_TRUE(QFile::exists(folder + "/today.bin"));
    EXPECT_FALSE(QFile::exists(folder + "/old.bin"));
    EXPECT_FALSE(QFile::exists(folder + "/sub/older.bin"));
    // Published again the next day, the copy of the day before goes only after it was replaced.
    const PublishedFirmware again = publishFirmware(file, folder, today.addDays(1));
    EXPECT_FALSE(again.path.isEmpty());
    EXPECT_TRUE(QFile::exists(folder + "/fw.bin"));
}

// Gives each test a running service over a fresh folder. The image outside that folder is valid
// firmware, so a refusal of the link or of a path to it can't be due to its content.
class ExtenderTftp : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = dir_.filePath("data");
        QDir().mkpath(folder_);
        // 1300 bytes travel as blocks of 512, 512 and 276, and the short one ends the transfer.
        // The 1536 bytes of exact.bin fill three blocks, so a fourth, empty one has to follow or
        // the reader can't tell that it is finished.
        writeFile(folder_ + "/fw.bin", firmware("RX", "9.9", 1300));
        writeFile(folder_ + "/exact.bin", firmware("RX", "9.9", 1024 + 512));  // 3 full blocks
        writeFile(folder_ + "/notes.txt", "not firmware");
        writeFile(dir_.filePath("outside.bin"), firmware("RX", "1"));
        QFile::link(dir_.filePath("outside.bin"), folder_ + "/link.bin");
        TftpServer::Options o;
        o.port = 0;
        o.address = QHostAddress::LocalHost;
        o.folder = folder_;
        o.retransmitMs = 200;
        o.offer = isOfferableFirmware;
        server_ = std::make_unique<TftpServer>(o);
        ASSERT_TRUE(server_->start()) << qPrintable(server_->errorText());
    }
    // curl's exit code and the bytes it read (or sent). curl sends its request again when an
    // answer is late: the server may see a request more than once.
    std::pair<int, QByteArray> curl(const QStringList& args) {
        const QString curl = QStandardPaths::findExecutable("curl");
        if (curl.isEmpty())
            return {-1, {}};
        QProcess p;
        p.start(curl, QStringList{"-s", "--max-time", "60"} + args);
        vx::test::pumpUntil([&p] { return p.state() == QProcess::NotRunning; }, 90000);
        p.waitForFinished(100);
        return {p.exitCode(), p.readAllStandardOutput()};
    }
    QString url(const QString& name) const {
        // The name has to be put in last: "..%2Foutside.bin" holds "%2", which a later arg() would
        // take for a place marker.
        return QStringLiteral("tftp://127.0.0.1:%1/%2").arg(server_->port()).arg(name);
    }
    // Members are destroyed in reverse order, so the server goes before the directory it serves
    // from is removed.
    QTemporaryDir dir_;
    QString folder_;
    std::unique_ptr<TftpServer> server_;
};

TEST_F(ExtenderTftp, ServesFirmwareReadOnlyFromItsFolder) {
    if (QStandardPaths::findExecutable("curl").isEmpty())
        GTEST_SKIP() << "curl is not installed";
    const auto fw = curl({url("fw.bin")});
    EXPECT_EQ(fw.first, 0);
    EXPECT_EQ(fw.second, firmware("RX", "9.9", 1300));
    const auto exact = curl({url("exact.bin")});
    EXPECT_EQ(exact.first, 0);
    EXPECT_EQ(exact.second.size(), 1536);

    // Refusals are counted by request: a request sent again is refused again.
    QSet<QString> refused;
    QObject::connect(server_.get(), &TftpServer::requestRefused,
                     [&refused](const QString& file) { refused.insert(file); });
    // Each name fails for its own reason: wrong content, no such file, a link leading out of the
    // folder, a path climbing out of it. The slash is written as %2F so that curl doesn't fold the
    // ".." away before it sends the request.
    for (const char* name : {"notes.txt", "missing.bin", "link.bin", "..%2Foutside.bin"}) {
        const auto r = curl({url(name)});
        EXPECT_NE(r.first, 0) << name;
        EXPECT_TRUE(r.second.isEmpty()) << name;
    }
    const QString upload = dir_.filePath("up.bin");
    writeFile(upload, "new");
    const auto put = curl({"-T", upload, url("up.bin")});
    EXPECT_NE(put.first, 0);
    EXPECT_FALSE(QFile::exists(folder_ + "/up.bin"));
    EXPECT_TRUE(vx::test::pumpUntil([&refused] { return refused.size() == 5; }, 30000))
        << qPrintable(QStringList(refused.values()).join(u' '));
    EXPECT_TRUE(refused.contains("up.bin"));
    EXPECT_FALSE(refused.contains("fw.bin"));
}

// The length is given because the literal starts with a NUL and would otherwise read as empty. For
// "fw.bin" the packet has 15 bytes: 2 for the read opcode, 6 for the name, a NUL, 5 for "octet"
// and a NUL.
QByteArray readRequest(const QString& file) {
    return QByteArray("\0\1", 2) + file.toUtf8() + '\0' + "octet" + '\0';
}

// A box's fetch, blocking, for a thread other than the test's: a request, an acknowledgement
// for every block, done with the first block shorter than 512 bytes. The request and each
// acknowledgement are sent again after a second of silence (at most 30 times).
QByteArray fetchBlocking(quint16 serverPort, const QString& file) {
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::LocalHost, 0))
        return {};
    // `last` is whatever has to be sent again on silence: first the request, later the newest
    // acknowledgement. `from` follows the sender's port, since a TFTP server may answer from
    // another port than the one the request went to.
    QByteArray data, last = readRequest(file);
    quint16 expected = 1, from = serverPort;
    socket.writeDatagram(last, QHostAddress::LocalHost, serverPort);
    for (int silent = 0; silent < 30;) {
        if (!socket.waitForReadyRead(1000)) {
            ++silent;
            socket.writeDatagram(last, QHostAddress::LocalHost, from);
            continue;
        }
        silent = 0;
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram();
            const QByteArray b = d.data();
            if (b.size() < 4 || b[1] != 3)
                return data;  // an error
            const quint16 block = qFromBigEndian<quint16>(b.constData() + 2);
            from = quint16(d.senderPort());
            last = QByteArray("\0\4", 2) + b.mid(2, 2);
            // A repeated block is acknowledged again, since its first acknowledgement may have
            // been lost and the server would go on resending. Only the expected block is appended,
            // so a repeat doesn't double the data.
            socket.writeDatagram(last, QHostAddress::LocalHost, from);
            if (block != expected)
                continue;
            data += b.mid(4);
            ++expected;
            if (b.size() - 4 < 512)
                return data;
        }
    }
    return data;
}

// The service runs on a thread of its own: a box fetches its firmware while the thread that
// owns the service is busy and turns no event loop.
TEST_F(ExtenderTftp, ServesWhileTheOwnersThreadIsBusy) {
    const quint16 port = quint16(server_->port());
    QFuture<QByteArray> fetch = QtConcurrent::run([port] { return fetchBlocking(port, "exact.bin"); });
    fetch.waitForFinished();  // the test's thread waits without turning its event loop
    EXPECT_EQ(fetch.result(), firmware("RX", "9.9", 1024 + 512));
}

// A burst: at most 16 transfers at once and 2 to one address, the others refused with a TFTP
// error; the file is read once for all of them; a request sent again is the same transfer.
// Counted from what the requesting peers received (first answer of each).
TEST_F(ExtenderTftp, BurstsAreBoundedAndShareOneRead) {
    TftpServer::Options o;
    o.port = 0;
    o.address = QHostAddress::AnyIPv4;
    o.folder = folder_;
    o.retransmitMs = 60000;  // the peers never acknowledge: their transfers stay open
    o.offer = isOfferableFirmware;
    TftpServer server(o);
    ASSERT_TRUE(server.start()) << qPrintable(server.errorText());
    std::vector<std::unique_ptr<QUdpSocket>> peers;
    for (int i = 0; i < 24; ++i) {  // three requests from each of 8 addresses
        auto s = std::make_unique<QUdpSocket>();
        const QHostAddress from(QStringLiteral("127.0.0.%1").arg(150 + i / 3));
        ASSERT_TRUE(s->bind(from, 0));
        s->writeDatagram(readRequest("fw.bin"), QHostAddress::LocalHost, quint16(server.port()));
        if (i == 0)  // sent again at once, from the same port
            s->writeDatagram(readRequest("fw.bin"), QHostAddress::LocalHost, quint16(server.port()));
        peers.push_back(std::move(s));
    }
    QList<QByteArray> first(peers.size());
    ASSERT_TRUE(vx::test::pumpUntil(
        [&peers, &first] {
            bool all = true;
            for (size_t i = 0; i < peers.size(); ++i) {
                // An entry is filled once and then left alone, so a second answer to the peer that
                // asked twice would not be counted.
                if (first[i].isEmpty() && peers[i]->hasPendingDatagrams())
                    first[i] = peers[i]->receiveDatagram().data();
                all = all && !first[i].isEmpty();
            }
            return all;
        },
        60000));
    QHash<QString, int> servedPerAddress;
    int served = 0, refused = 0;
    for (size_t i = 0; i < peers.size(); ++i) {
        ASSERT_GE(first[i].size(), 4);
        if (first[i][1] == 3) {
            ++served;
            ++servedPerAddress[peers[i]->localAddress().toString()];
        } else {
            EXPECT_EQ(first[i].left(4), QByteArray("\0\5\0\0", 4));  // an error, "not defined"
            EXPECT_TRUE(first[i].contains("busy")) << first[i].constData();
            ++refused;
        }
    }
    EXPECT_EQ(served, 16);
    EXPECT_EQ(refused, 8);
    // 16 served over 8 addresses with at most 2 each leaves just one split: two for every address.
    for (auto it = servedPerAddress.cbegin(); it != servedPerAddress.cend(); ++it)
        EXPECT_LE(it.value(), 2) << qPrintable(it.key());
    EXPECT_EQ(server.activeTransfers(), 16);
    EXPECT_EQ(server.counters().started.load(), 16);
    EXPECT_EQ(server.counters().filesRead.load(), 1);
    EXPECT_TRUE(vx::test::pumpUntil([&server] { return server.counters().repeated.load() == 1; }, 30000));
    server.stop();
    EXPECT_EQ(server.activeTransfers(), 0);
}

// Every box of an installation asks at once: 1,000 read requests from 50 addresses, sent
// as fast as the sockets go, far beyond the transfer bounds. Each request is answered, with
// the first block or a TFTP error saying the service is busy; none is lost unread.
TEST_F(ExtenderTftp, ABurstOfEveryBoxIsServedOrRefusedNoneLost) {
    constexpr int kBoxes = 1000, kPerAddress = 20;
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // Every peer holds a descriptor of its own, and a common soft limit of 1024 leaves little room
    // beside 1000 sockets. The soft limit is raised only where the hard limit allows it, and it
    // stays raised for the rest of the process.
    if (files.rlim_cur < 2 * kBoxes && files.rlim_max >= 2 * kBoxes) {
        files.rlim_cur = 2 * kBoxes;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    TftpServer::Options o;
    o.port = 0;
    o.address = QHostAddress::AnyIPv4;
    o.folder = folder_;
    o.retransmitMs = 60000;  // the peers never acknowledge: their transfers stay open
    o.offer = isOfferableFirmware;
    // The number of boxes sizes the receive buffer, which is checked after the start. Requests
    // wait there while the service works through the burst; once it is full, the kernel drops
    // datagrams without a word.
    o.boxes = kBoxes;
    TftpServer server(o);
    ASSERT_TRUE(server.start()) << qPrintable(server.errorText());
    EXPECT_GE(server.receiveBufferBytes(), TftpServer::receiveBufferFor(kBoxes));

    std::vector<int> peers;
    const QByteArray request = readRequest("fw.bin");
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(server.port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < kBoxes; ++i) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0) << i;
        peers.push_back(fd);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl((127u << 24) | (5u << 16) | quint32(1 + i / kPerAddress));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << i;
    }
    for (const int fd : peers) {
        ASSERT_EQ(::sendto(fd, request.constData(), size_t(request.size()), 0,
                           reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  request.size());
    }
    // The first answer of each peer (bounded: a minute).
    std::vector<QByteArray> first(peers.size());
    int answered = 0;
    QElapsedTimer clock;
    clock.start();
    char buffer[1024];
    while (answered < kBoxes && clock.elapsed() < 60000) {
        // Only peers without an answer are polled, for 50 ms at most, so the loop gets back to its
        // clock. What poll reports isn't looked at: the sockets don't block, so recv returns -1 at
        // once where nothing waits.
        std::vector<pollfd> waiting;
        for (size_t i = 0; i < peers.size(); ++i) {
            if (first[i].isEmpty())
                waiting.push_back({peers[i], POLLIN, 0});
        }
        ::poll(waiting.data(), nfds_t(waiting.size()), 50);
        for (size_t i = 0; i < peers.size(); ++i) {
            if (!first[i].isEmpty())
                continue;
            const ssize_t n = ::recv(peers[i], buffer, sizeof buffer, 0);
            if (n > 0) {
                first[i] = QByteArray(buffer, qsizetype(n));
                ++answered;
            }
        }
    }
    for (const int fd : peers)
        ::close(fd);
    int served = 0, busy = 0;
    for (const QByteArray& answer : first) {
        if (answer.startsWith(QByteArray("\0\3\0\1", 4)))
            ++served;
        else if (answer.startsWith(QByteArray("\0\5\0\0", 4)) && answer.contains("busy"))
            ++busy;
    }
    EXPECT_EQ(answered, kBoxes) << "requests lost unanswered: " << kBoxes - answered;
    // 50 addresses with two transfers each could take 100, so here the bound for the whole service
    // decides: 16 served, 984 busy.
    EXPECT_EQ(served, 16);
    EXPECT_EQ(served + busy, kBoxes);
    EXPECT_EQ(server.counters().started.load(), 16);
    server.stop();
}

TEST(ExtenderTftpPackets, RequestsAndErrors) {
    int op = 0;
    QString file, mode;
    ASSERT_TRUE(parseTftpRequest(QByteArray("\0\1fw.bin\0octet\0", 16), &op, &file, &mode));
    EXPECT_EQ(op, 1);
    EXPECT_EQ(file, "fw.bin");
    EXPECT_EQ(mode, "octet");
    EXPECT_FALSE(parseTftpRequest(QByteArray("\0\1fw.bin", 8), &op, &file, &mode));
    EXPECT_FALSE(parseTftpRequest(QByteArray("\0", 1), &op, &file, &mode));
    EXPECT_EQ(tftpError(2, "x"), QByteArray("\0\5\0\2x\0", 6));
}

TEST(ExtenderUpgrade, ABoxFetchesTheFirmwareAndReportsProgress) {
    QTemporaryDir dir, source;
    const QString file = source.filePath("km_rx.bin");
    writeFile(file, firmware("RX", "V7.7", 70000));
    const PublishedFirmware p = publishFirmware(file, dir.filePath("data"), QDate::currentDate());
    ASSERT_FALSE(p.path.isEmpty());
    TftpServer::Options o;
    o.port = 0;
    o.folder = dir.filePath("data");
    o.offer = isOfferableFirmware;
    TftpServer server(o);
    ASSERT_TRUE(server.start());

    // Generous bounds: each wait ends with its event (the box's report) on a loaded machine.
    auto eo = emulatorOptions("127.0.0.70", 1, 1);
    eo.fetchRetries = 120;
    tools::BoxEmulator emulator(eo);
    ASSERT_TRUE(emulator.start());
    ExtenderSettings settings = testSettings(emulator.port());
    settings.upgradeTimeoutMs = 60000;
    auto client = [](const ExtenderSettings& s) {
        ClientOptions o = clientOptions(s.boxPort, s.replyTimeoutMs);
        o.upgradeTimeoutMs = s.upgradeTimeoutMs;
        return o;
    };
    UpgradeJob job;
    job.address = "127.0.0.71";
    job.deviceId = "KMRX0001";
    job.firmware = p;
    job.date = QDate::currentDate();
    job.tftpPort = server.port();
    auto codes = std::make_shared<QList<int>>();
    // Each call builds a new link from the settings it is given, so changes made between the runs
    // take effect. The progress callback holds `codes` by shared pointer, so a late report still
    // finds the list.
    auto upgrade = [&job, codes, client](const ExtenderSettings& s, bool progress) {
        BoxLink link(client(s));
        Completion<UpgradeResult> done;
        runUpgrade(link.call(), job, s,
                   progress ? [codes](const QString&, int code) { codes->append(code); }
                            : std::function<void(const QString&, int)>(),
                   done.callback());
        return done.value(90000);
    };
    const UpgradeResult r = upgrade(settings, true);
    EXPECT_EQ(r.outcome, UpgradeResult::Fetched);
    EXPECT_EQ(*codes, (QList<int>{1, 2}));
    EXPECT_EQ(emulator.box(1).upgrades, 1);
    EXPECT_EQ(emulator.box(1).appVer, "V7.7");

    // A wrong upgrade word: the box refuses at once.
    settings.upgradeSalt = "otherwrd";
    // The runs share one list; without this the 1 and 2 of the first run would stand before the 0.
    codes->clear();
    const UpgradeResult refused = upgrade(settings, true);
    EXPECT_EQ(refused.outcome, UpgradeResult::Failed);
    EXPECT_EQ(*codes, QList<int>{0});

    // A silent box gives no token.
    emulator.setFault(1, tools::BoxFault::Silent);
    settings.replyTimeoutMs = 300;
    // The wrong word is still set but doesn't matter, as the run ends without a token. Passing
    // false hands over an empty function, so the upgrade also has to work without a progress
    // callback.
    const UpgradeResult silent = upgrade(settings, false);
    EXPECT_EQ(silent.outcome, UpgradeResult::NoToken);
}

}  // namespace
}  // namespace vx::extender::test
