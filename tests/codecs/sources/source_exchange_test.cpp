/*
 * Exercises the ways decoder sources enter and leave a source manager: CSV parsing, imports and
 * exports in the own CSV, foreign CSV and exchange forms, and a search for ONVIF cameras with
 * credentials from a spreadsheet. The file tests copy a built-in fixture into a temporary
 * directory, import it against a single camera profile and read the result from the manager's flat
 * list and its group tree. A foreign CSV also passes through a mapping callback, which some tests
 * use to see whether the user would have been asked. The network tests run the blocking search or
 * query on a second thread while the test's own thread keeps pumping events for the loopback
 * peers.
 */
#include "codecs/sources/catalogue_files.h"
#include "codecs/sources/onvif_search.h"
#include "codecs/sources/source_exchange.h"
#include "codecs/sources/xls_credentials.h"
#include "platform_emulator/platform_emulator.h"
#include "testsupport/event_wait.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <future>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>

namespace vx::codecs {
namespace {

// GoogleTest builds a new fixture object for each test, so profiles and files do not leak between
// tests. The imports are handed the address of the profile list, which as a member outlives the
// managers declared in the test bodies.
class SourceExchange : public ::testing::Test {
protected:
    // The own-layout test depends on this profile: its first source has type 4 and must come back
    // with a factory that is not null.
    void SetUp() override {
        DecSrcFactory hik;
        hik.type = 4;
        hik.factory = QStringLiteral("HikVision");
        hik.id = QStringLiteral("P4");
        profiles.add(hik);
    }

    // A committed fixture copied to a real file (libraries read paths).
    QString fixture(const QString& name) {
        const QString path = dir.filePath(name);
        // QFile::copy refuses to overwrite, so an earlier copy of the same name has to go first.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(QStringLiteral(":/sources/") + name, path));
        // Files copied out of Qt resources come out read-only; the owner gets write access back so
        // that a later remove also works where read-only files cannot be deleted.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }

    static QStringList names(const DecSourceList& list) {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.at(i)->storedName();
        return out;
    }

    DecSrcFactoryMgr profiles;
    QTemporaryDir dir;
};

TEST(SourceCsv, ParsesQuotesAndKeepsBlanks) {
    const auto rows = parseCsv(
        u"a,\"b, c\",\"say \"\"hi\"\"\",d e\r\n\r\nx,,\"multi\nline\"\ny,\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].fields, (QStringList{"a", "b, c", "say \"hi\"", "d e"}));
    EXPECT_EQ(rows[1].fields, (QStringList{"x", "", "multi\nline"}));
    EXPECT_EQ(rows[1].line, 3);
    EXPECT_EQ(rows[2].fields, (QStringList{"y", ""}));
    EXPECT_EQ(rows[2].line, 5);
    // A space is enough to get a field quoted on output, as are a comma or a quote, and inner
    // quotes are doubled; only g stays bare.
    EXPECT_EQ(csvLine({"a b", "c,d", "e\"f", "g"}), QStringLiteral("\"a b\",\"c,d\",\"e\"\"f\",g"));
}

// Rows past a limit are only counted, as the whole parse counts them (a quoted field's line
// breaks and empty lines included).
TEST(SourceCsv, RowsPastTheLimitAreCountedNotMade) {
    // The texts cover CRLF, LF and bare CR line ends, and the second one ends without a line
    // break, so the counting path must also close an unfinished last row.
    const QString texts[] = {
        QStringLiteral("a,b\r\nc,d\r\n\r\ne,\"multi\r\nline\"\r\nf\r\n"),
        QStringLiteral("h\n1\n\"x\"\"y\"\n,\n\n2"),
        QStringLiteral("h\r1\r2\r"),
    };
    for (const QString& text : texts) {
        const std::vector<CsvRow> all = parseCsv(text);
        // Limit 0 counts without making a row, and the last round asks for one row more than
        // exists, which must neither add a row nor change the count.
        for (qsizetype limit = 0; limit <= qsizetype(all.size()) + 1; ++limit) {
            // Starts at -1, which no count can be, so a total that is never written fails the
            // check.
            qsizetype total = -1;
            const std::vector<CsvRow> made = parseCsv(text, limit, &total);
            EXPECT_EQ(total, qsizetype(all.size())) << text.toStdString() << " limit " << limit;
            ASSERT_EQ(qsizetype(made.size()), std::min(limit, qsizetype(all.size())));
            for (std::size_t i = 0; i < made.size(); ++i)
                EXPECT_EQ(made[i].fields, all[i].fields);
        }
    }
}

// A CSV file with more sources than a catalogue keeps is refused with their count, none of
// them made; at the limit it is read whole.
TEST_F(SourceExchange, AFilePastTheSourceLimitIsCountedAndRefused) {
    const auto file = [](qsizetype sources) {
        QString text = QStringLiteral("Addr,Name\n");
        text.reserve(text.size() + sources * 16);
        for (qsizetype i = 0; i < sources; ++i)
            text += QStringLiteral("10.0.%1.%2,c\n").arg(i / 250 % 250).arg(i % 250 + 1);
        return text;
    };
    const ImportFile over = readImportText(file(kMaxLocalSources + 5));
    EXPECT_TRUE(over.tooMany());
    EXPECT_EQ(over.sourceRows, kMaxLocalSources + 5);
    EXPECT_TRUE(over.rows.empty());
    DecSourceMgr none;
    bool asked = false;
    // These titles are not the own header, so a file within the limit would lead to the mapping
    // question. The flag shows that the refusal comes before the user is bothered with it.
    const ImportReport refused = importCsvText(file(kMaxLocalSources + 5), none, &profiles,
                                               [&](const QStringList&) {
                                                   asked = true;
                                                   return std::optional<CsvMapping>();
                                               });
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.tooMany, kMaxLocalSources + 5);
    EXPECT_FALSE(asked);
    EXPECT_EQ(none.localSources.count(), 0);

    const ImportFile full = readImportText(file(kMaxLocalSources));
    EXPECT_FALSE(full.tooMany());
    EXPECT_EQ(full.sourceRows, kMaxLocalSources);
    // The rows include the title line, while sourceRows leaves it out, hence the one extra.
    EXPECT_EQ(qsizetype(full.rows.size()), kMaxLocalSources + 1);
    EXPECT_EQ(full.titles, (QStringList{"Addr", "Name"}));
}

TEST_F(SourceExchange, OwnCsvLayoutImportsAndReportsLinesThatDoNotFit) {
    DecSourceMgr imported;
    const ImportReport r =
        importSources(fixture(QStringLiteral("own_layout.csv")), imported, &profiles, {});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(imported.localSources.count(), 2);
    EXPECT_EQ(r.skippedLines.size(), 1);
    EXPECT_TRUE(r.skippedLines.value(0).startsWith(QStringLiteral("第 4 行："))) << r.skippedLines.value(0).toStdString();
    const DecSource& a = *imported.localSources.at(0);
    EXPECT_EQ(a.storedName(), QStringLiteral("Gate 1"));
    EXPECT_EQ(a.type, 4);
    EXPECT_EQ(a.port, 8000);
    EXPECT_EQ(a.protocol, 2);
    EXPECT_EQ(a.quality, 1);
    EXPECT_EQ(a.password, QStringLiteral("pw1"));
    ASSERT_NE(a.factory, nullptr);
    EXPECT_EQ(a.sdkPort, 8000);
    const DecSource& b = *imported.localSources.at(1);
    EXPECT_EQ(b.storedName(), QStringLiteral("Lobby, east"));
    EXPECT_EQ(b.type, kDecSrcRdv);  // its own type, without a profile
    EXPECT_EQ(b.channel, 2);
    EXPECT_EQ(b.subChannel, 1);
    // Both sources sit directly in the root of the tree as well as in the flat list.
    EXPECT_EQ(imported.localNode.sources.size(), 2u);
}

TEST_F(SourceExchange, ExportsImportBackInBothForms) {
    DecSourceMgr original;
    original.factories = &profiles;
    {
        // The list and the group tree are moved together out of the temporary manager, so that
        // original holds both views of the same import along with its own profile pointer.
        DecSourceMgr tmp;
        ASSERT_TRUE(
            importSources(fixture(QStringLiteral("plain.dsdat")), tmp, &profiles, {}).ok);
        ASSERT_EQ(tmp.localSources.count(), 3);
        ASSERT_EQ(tmp.localNode.nodes.size(), 1u);
        EXPECT_EQ(tmp.localNode.nodes[0]->title, QStringLiteral("Lobby"));
        EXPECT_EQ(tmp.localNode.nodes[0]->sources.size(), 2u);
        original.localSources = std::move(tmp.localSources);
        original.localNode = std::move(tmp.localNode);
    }
    // The name holds a non-ASCII character, quotes, a comma and a space, so the CSV form has to
    // quote and escape it and keep its encoding to bring it back unchanged.
    original.localSources.at(0)->setDispName(QStringLiteral("门 \"A\", east"));
    for (const char* ext : {"DSDAT", "CSV", "csv-with-passwords.csv"}) {
        SCOPED_TRACE(ext);
        // The entry serves both as the file suffix and as the switch: only the third one, which
        // still ends in .csv, exports with passwords.
        const bool passwords = QLatin1String(ext).startsWith(QLatin1String("csv-"));
        const QString file = dir.filePath(QStringLiteral("out.") + QString::fromLatin1(ext));
        ASSERT_TRUE(exportSources(file, original, {passwords}));
        DecSourceMgr back;
        const ImportReport r = importSources(file, back, &profiles, {});
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_EQ(back.localSources.count(), 3);
        EXPECT_TRUE(r.skippedLines.isEmpty());
        for (int i = 0; i < 3; ++i) {
            const DecSource& x = *original.localSources.at(i);
            const DecSource& y = *back.localSources.at(i);
            EXPECT_EQ(y.storedName(), x.storedName());
            EXPECT_EQ(y.type, x.type);
            EXPECT_EQ(y.ip, x.ip);
            EXPECT_EQ(y.port, x.port);
            EXPECT_EQ(y.protocol, x.protocol);
            EXPECT_EQ(y.quality, x.quality);
            EXPECT_EQ(y.channel, x.channel);
            EXPECT_EQ(y.userName, x.userName);
            // This compares pointers; it can hold because both imports resolve against the same
            // profile list.
            EXPECT_EQ(y.factory, x.factory);
            EXPECT_EQ(y.sdkPort, x.sdkPort);
            // CSV leaves passwords out unless asked; the exchange file keeps them.
            EXPECT_EQ(y.password, QLatin1String(ext) == QLatin1String("CSV") ? QString()
                                                                                : x.password);
        }
        if (QLatin1String(ext) == QLatin1String("DSDAT")) {
            // The INI form keeps the groups and the identifiers.
            EXPECT_EQ(back.localSources.at(0)->idStr(), original.localSources.at(0)->idStr());
            EXPECT_EQ(back.localNode.nodes.size(), 1u);
        } else {
            // After a CSV round trip the sources have other identifiers, and all three lie
            // directly under the root, although two of them were in the Lobby group before.
            EXPECT_NE(back.localSources.at(0)->idStr(), original.localSources.at(0)->idStr());
            EXPECT_EQ(back.localNode.sources.size(), 3u);
        }
    }
}

TEST_F(SourceExchange, ForeignCsvGoesThroughTheMapping) {
    QStringList asked;
    // Stands in for the mapping dialog. Each pair reads source field=column title, and the
    // template supplies what no column does, here the name and port 554.
    const auto ask = [&](const QStringList& columns) -> std::optional<CsvMapping> {
        asked = columns;
        CsvMapping m;
        m.pairs << QStringLiteral("IP=Address") << QStringLiteral("UserName=Login")
                << QStringLiteral("Password=Secret");
        m.templateSource.setDispName(QStringLiteral("Cam"));
        m.templateSource.port = 554;
        m.autoChannel = true;
        return m;
    };
    DecSourceMgr imported;
    const ImportReport r =
        importSources(fixture(QStringLiteral("foreign_utf8.csv")), imported, &profiles, ask);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(asked, (QStringList{"Camera", "Address", "Ch", "Login", "Secret", "Extra"}));
    ASSERT_EQ(imported.localSources.count(), 2);
    EXPECT_EQ(r.skippedLines.size(), 1);
    // No name column is mapped, so the names come from the template's Cam with a number appended.
    EXPECT_EQ(names(imported.localSources), (QStringList{"Cam1", "Cam2"}));
    EXPECT_EQ(imported.localSources.at(0)->password, QStringLiteral("a,b"));
    EXPECT_EQ(imported.localSources.at(0)->port, 554);
    EXPECT_EQ(imported.localSources.at(0)->type, kDecSrcRtsp);

    // Channels numbered per address (ignoring case); a cancelled mapping imports nothing.
    const QString text = QStringLiteral("Addr,Name\nA,x\na,y\nB,z\nA,w\n");
    CsvMapping m;
    m.pairs << QStringLiteral("IP=Addr") << QStringLiteral("Name=Name");
    DecSourceMgr numbered;
    ASSERT_TRUE(importCsvText(text, numbered, &profiles, [&](const QStringList&) { return m; }).ok);
    std::vector<int> channels;
    for (int i = 0; i < numbered.localSources.count(); ++i)
        channels.push_back(numbered.localSources.at(i)->channel);
    // A gets channel 1, a counts as the same address and gets 2, B starts again at 1, and the last
    // A continues with 3.
    EXPECT_EQ(channels, (std::vector<int>{1, 2, 1, 3}));
    DecSourceMgr none;
    EXPECT_FALSE(importCsvText(text, none, &profiles, [](const QStringList&) {
                     return std::optional<CsvMapping>();
                 }).ok);
    // Twelve titles of the own header are a foreign file.
    bool mappingAsked = false;
    // The end index of section is inclusive, so 0 to 11 takes exactly twelve titles. The import's
    // result is ignored; only the question matters here.
    importCsvText(kOwnCsvHeader.section(u',', 0, 11) + QStringLiteral("\n1,a,RTSP,1.2.3.4"), none,
                  &profiles, [&](const QStringList&) {
                      mappingAsked = true;
                      return std::optional<CsvMapping>();
                  });
    EXPECT_TRUE(mappingAsked);
}

TEST_F(SourceExchange, SpreadsheetCredentialsByAddressKeys) {
    XlsCredentials xls;
    QString error;
    ASSERT_TRUE(xls.load(fixture(QStringLiteral("credentials.xls")), &error))
        << error.toStdString();
    struct Case {
        const char* address;
        bool found;
        const char* user;
    };
    const Case cases[] = {
        {"rtsp://127.0.0.1/stream1", true, "admin"},
        {"127.0.0.1", true, "admin"},
        {"http://10.0.0.7:8554/onvif/device_service", true, "porter"},
        {"http://10.0.0.7/onvif/device_service", false, ""},
        {"rtsp://10.0.0.8/x", true, "scheme"},
        {"https://10.0.0.9:443/a", true, "plain"},
        {"1234", true, "number"},
        {"10.0.0.99", false, ""},
    };
    for (const Case& c : cases) {
        // Fresh strings in each round, so a name left from the previous case cannot pass for a
        // result; a failed lookup must leave the user name empty.
        QString user, password;
        EXPECT_EQ(xls.lookup(QString::fromLatin1(c.address), user, password), c.found)
            << c.address;
        EXPECT_EQ(user, QString::fromLatin1(c.user)) << c.address;
    }
    EXPECT_FALSE(xls.load(fixture(QStringLiteral("own_layout.csv"))));
}

TEST_F(SourceExchange, OnvifSearchFindsAndAuthenticatesTheCamera) {
    platformemu::PlatformEmulator emu;
    const QHostAddress probeAt(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(emu.listen(QHostAddress::LocalHost, 0, 0, 0, probeAt, 0));
    XlsCredentials xls;
    ASSERT_TRUE(xls.load(fixture(QStringLiteral("credentials.xls"))));
    OnvifSearchOptions o;
    o.target = probeAt;
    // Read only after listen, which was passed 0 instead of fixed ports.
    o.port = emu.onvifPort();
    o.probeWaitMs = 500;
    o.timeoutMs = 3000;
    for (const bool known : {true, false}) {
        SCOPED_TRACE(known);
        // Captures the loop variable by reference and is called during the search; that holds
        // because future.get() ends the search within the same round.
        o.credentials = [&](const QString& a, QString& u, QString& p) {
            return known && xls.lookup(a, u, p);
        };
        auto future = std::async(std::launch::async, [o] { return onvifSearch(o); });
        vx::test::pumpUntil([&] {
            return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
        }, 20000);
        const std::vector<OnvifDevice> devices = future.get();
        ASSERT_EQ(devices.size(), 1u);
        DecSourceMgr imported;
        ASSERT_TRUE(importOnvifDevices(devices, imported));
        const DecSource& s = *imported.localSources.at(0);
        // With credentials the device yields its name and stream addresses, and the import stores
        // the main stream's address as the source's ip.
        if (known) {
            EXPECT_EQ(s.storedName(), QStringLiteral("Emucam EC-200"));
            EXPECT_EQ(s.ip, QStringLiteral("rtsp://127.0.0.1:554/main"));
            EXPECT_EQ(s.userName, QStringLiteral("admin"));
            EXPECT_EQ(devices[0].streamUris.size(), 2);
        } else {
            // Without credentials the device is still imported, but under a placeholder name,
            // spelled as the import stores it, and with its service address as ip.
            EXPECT_EQ(s.storedName(), QStringLiteral("unknow name"));
            EXPECT_TRUE(s.ip.endsWith(QLatin1String("/onvif/device_service")));
        }
        EXPECT_EQ(s.protocol, 2);
    }
    // The digest of the security header is the one cameras check.
    const QString h = onvifSecurityHeader(QStringLiteral("u"), QStringLiteral("pw"),
                                          QByteArray("0123456789abcdef"),
                                          QStringLiteral("2020-01-01T00:00:00.000Z"));
    // The hash runs over the raw nonce, the creation time and the password, in that order, and is
    // then Base64 encoded. Another order, or hashing the encoded nonce, gives a digest that does
    // not match.
    EXPECT_TRUE(h.contains(QString::fromLatin1(
        QCryptographicHash::hash("0123456789abcdef2020-01-01T00:00:00.000Zpw",
                                 QCryptographicHash::Sha1)
            .toBase64())));
}


// A camera on loopback that answers every SOAP call with one canned reply.
class CannedSoapPeer : public QObject {
public:
    explicit CannedSoapPeer(QByteArray reply) : reply_(std::move(reply)) {
        // Port 0 lets the system pick a free port, which url() reads back from the server.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // One buffer per connection, shared with the handler, because a request may arrive
                // in several pieces and each readyRead brings only the newest bytes.
                auto in = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::readyRead, s, [this, s, in] {
                    *in += s->readAll();
                    const qsizetype end = in->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    static const QRegularExpression length(
                        QStringLiteral("Content-Length: *(\\d+)"),
                        QRegularExpression::CaseInsensitiveOption);
                    const auto m = length.match(QString::fromLatin1(in->left(end)));
                    // Answers only once the whole body is in. With the head ending at 120 and a
                    // Content-Length of 300, that takes 424 bytes, the 4 being the blank line;
                    // without the header the body counts as empty.
                    if (in->size() < end + 4 + (m.hasMatch() ? m.captured(1).toInt() : 0))
                        return;
                    ++calls;
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\n"
                             "Content-Length: " + QByteArray::number(reply_.size()) +
                             "\r\nConnection: close\r\n\r\n" + reply_);
                    // Pending bytes are still written before the socket closes. As each connection
                    // carries one request, calls equals the number of requests answered.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/onvif/device_service").arg(server_.serverPort());
    }
    // Changed by socket handlers that run on the thread that made the peer, the same one that
    // reads it, so it needs no lock.
    int calls = 0;

private:
    QTcpServer server_;
    QByteArray reply_;
};

// Each level costs 7 bytes, so 60,000 levels make about 420 KB of well-formed XML. Only the depth
// sets it apart from the shallow reply.
QByteArray nestedOnvifReply(int levels) {
    return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>" +
           QByteArray("<a>").repeated(levels) + "<Manufacturer>M</Manufacturer>" +
           QByteArray("</a>").repeated(levels) + "</s:Body></s:Envelope>";
}

TEST_F(SourceExchange, DeeplyNestedOnvifRepliesEndTheCallNotTheConsole) {
    struct Case {
        const char* what;
        QByteArray reply;
        bool answered;
    };
    // In the document type case the manufacturer is an entity that expands to M, so the empty name
    // expected below also shows that the entity was not expanded into the result.
    const Case cases[] = {
        {"60,000 levels (420 KB)", nestedOnvifReply(60000), false},
        {"a document type", "<!DOCTYPE s [<!ENTITY m \"M\">]><s><Manufacturer>&m;</Manufacturer></s>",
         false},
        {"a shallow reply", nestedOnvifReply(8), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CannedSoapPeer peer(c.reply);
        OnvifSearchOptions o;
        o.timeoutMs = 10000;
        const QString url = peer.url();
        // The query blocks until it is answered, and the peer answers from this thread's event
        // loop; called here directly, it would wait for a reply that could not be sent. Options
        // and address are copied into the task.
        auto future = std::async(std::launch::async, [o, url] { return onvifQuery(url, o); });
        ASSERT_TRUE(vx::test::pumpUntil([&] {
            return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
        }, 30000));
        const OnvifDevice d = future.get();
        EXPECT_EQ(d.authenticated, c.answered);
        EXPECT_EQ(d.manufacturer, c.answered ? QStringLiteral("M") : QString());
        // A refused reply ends the device's calls; a sound one goes on to its profiles.
        EXPECT_EQ(peer.calls, c.answered ? 2 : 1);
    }
    // A probe match nested as deep as a datagram allows names no device.
    const QByteArray probe = QByteArray("<a>").repeated(10000) + "<XAddrs>http://1.2.3.4/x</XAddrs>" +
                             QByteArray("</a>").repeated(10000);
    EXPECT_TRUE(onvifProbeAddresses(probe).isEmpty());
    // XAddrs may list several addresses separated by spaces; only the first is taken for the
    // device.
    EXPECT_EQ(onvifProbeAddresses("<a><XAddrs>http://1.2.3.4/x http://5.6.7.8/y</XAddrs></a>"),
              QStringList{QStringLiteral("http://1.2.3.4/x")});
}

}  // namespace
}  // namespace vx::codecs
