/*
 * Runs SoapServer over real HTTP on the loopback address, with a FakeConsole that records as text
 * what each call made it do. The exchange runs on another thread while the test's thread turns its
 * event loop, because the server needs that thread to carry out a call; two tests withhold it on
 * purpose. The console is set before the server starts, and the port is read afterwards because
 * the system chooses it. The golden files tie two tests together: one compares or writes the
 * answers, the other holds the stored answers against the WSDL. The access tests then cover keys,
 * addresses, hold-offs, busy answers and stopping.
 */
#include "fake_console.h"
#include "remote/remote_servers.h"
#include "remote/remote_texts.h"
#include "remote_test_support.h"

#include "foundation/device/manual_clock.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTcpServer>
#include <QXmlStreamReader>
#include <thread>

namespace vx::remote {
namespace {

using test::FakeConsole;
using test::loopbackAccess;
using test::soapWhilePumping;

// A file that cannot be opened reads as empty. A golden comparison then fails by itself, since the
// expected texts end in at least a line break.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every golden request goes to a fresh service over HTTP; the answer and the calls the
// console saw must equal the golden files byte for byte. VX_REMOTE_GOLDEN_WRITE=1 writes
// them instead (to be read and checked by hand before they are committed).
TEST(SoapGolden, EveryOperationAnswersAsItsGoldenFile) {
    const QDir dir(QStringLiteral(VX_REMOTE_GOLDEN_DIR));
    const QStringList requests = dir.entryList({QStringLiteral("*.request.xml")}, QDir::Files, QDir::Name);
    // Guards against a wrong or empty directory. In write mode the coverage check at the end
    // passes regardless and would not notice it.
    ASSERT_GE(requests.size(), 41);
    const bool write = qEnvironmentVariableIntValue("VX_REMOTE_GOLDEN_WRITE") == 1;
    QSet<QString> covered;
    for (const QString& name : requests) {
        const QString base = name.chopped(int(qstrlen(".request.xml")));
        // A new console for each request keeps the recorded calls apart. It is declared before the
        // server so that the server, which holds its address, is destroyed first.
        FakeConsole console;
        SoapServer server;
        server.setConsole(&console);
        ASSERT_TRUE(server.start(loopbackAccess()).ok);
        const tools::HttpResult r = soapWhilePumping(server.port(), readFile(dir.filePath(name)));
        ASSERT_NE(r.status, 0) << base.toStdString() << r.error.toStdString();
        // The status goes on a line of its own before the body, as in "HTTP 200"; the WSDL test
        // below relies on this form to pick the successful answers.
        const QByteArray answer = "HTTP " + QByteArray::number(r.status) + "\n" + r.body + "\n";
        const QByteArray calls = console.calls.join(u'\n').toUtf8() + "\n";
        const QString answerFile = dir.filePath(base + QStringLiteral(".response.xml"));
        const QString callsFile = dir.filePath(base + QStringLiteral(".calls.txt"));
        if (write) {
            QFile a(answerFile);
            ASSERT_TRUE(a.open(QIODevice::WriteOnly));
            a.write(answer);
            QFile c(callsFile);
            ASSERT_TRUE(c.open(QIODevice::WriteOnly));
            c.write(calls);
            continue;
        }
        EXPECT_EQ(answer, readFile(answerFile)) << base.toStdString();
        EXPECT_EQ(calls, readFile(callsFile)) << base.toStdString();
        // Only a successful answer covers its operation, so a request that ends in a fault does
        // not count. The operation's name is what follows the first underscore of the file's base
        // name.
        if (r.status == 200)
            covered.insert(base.section(u'_', 1));
    }
    // When writing, the loop skips the bookkeeping and `covered` stays empty, hence the exception
    // for `write`.
    for (const OperationSpec& op : operations())
        EXPECT_TRUE(write || covered.contains(QLatin1String(op.name))) << op.name;
}

TEST(SoapServer, ServesTheWsdlWithEveryOperationAndAnInformationPage) {
    FakeConsole console;
    SoapServer server;
    server.setConsole(&console);
    ASSERT_TRUE(server.start(loopbackAccess()).ok);
    tools::HttpCall get;
    get.port = server.port();
    get.method = "GET";
    get.path = "/wsdl/IVeltrixer";
    const tools::HttpResult wsdl = test::exchangeWhilePumping(get);
    ASSERT_EQ(wsdl.status, 200);
    QXmlStreamReader r(wsdl.body);
    int portOps = 0;
    int bindingOps = 0;
    // The section opened last. WSDL lists the operations under both portType and binding, and this
    // tells the two counts apart.
    QString where;
    QString address;
    QString message;
    QMap<QString, QStringList> parts;  // message name: its part names in order
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (r.name() == QLatin1String("message"))
            message = r.attributes().value(QLatin1String("name")).toString();
        if (r.name() == QLatin1String("part"))
            parts[message] << r.attributes().value(QLatin1String("name")).toString();
        if (r.name() == QLatin1String("portType") || r.name() == QLatin1String("binding"))
            where = r.name().toString();
        // The namespace matters: a SOAP binding has an extension element that is also called
        // "operation", and without this check it would be counted too.
        if (r.name() == QLatin1String("operation") && r.namespaceUri() == QLatin1String("http://schemas.xmlsoap.org/wsdl/"))
            (where == QLatin1String("portType") ? portOps : bindingOps)++;
        if (r.name() == QLatin1String("address"))
            address = r.attributes().value(QLatin1String("location")).toString();
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    EXPECT_EQ(portOps, 41);
    EXPECT_EQ(bindingOps, 41);
    EXPECT_EQ(address, QStringLiteral("http://127.0.0.1:%1/soap/IVeltrixer").arg(server.port()));
    EXPECT_TRUE(wsdl.body.contains("<part name=\"AWndId\" type=\"xsd:int\"/>"));
    // CreateWindow's parameters are all var parameters: every one comes back.
    EXPECT_EQ(parts.value(QStringLiteral("CreateWindowResponse")),
              QStringList({"return", "AWndId", "AChannel", "ASubChannel", "ALeft", "ATop", "AWidth",
                           "AHeight"}));
    // Every answer of the golden exchanges carries exactly the parts its WSDL message names.
    const QDir dir(QStringLiteral(VX_REMOTE_GOLDEN_DIR));
    // Counted so that the loop cannot pass by finding no successful answer to compare.
    int answers = 0;
    for (const QString& name : dir.entryList({QStringLiteral("*.response.xml")}, QDir::Files)) {
        QByteArray body = readFile(dir.filePath(name));
        if (!body.startsWith("HTTP 200\n"))
            continue;
        // Drops the status line, which is not XML and would make the reader fail at once.
        body = body.mid(body.indexOf('\n') + 1);
        QXmlStreamReader a(body);
        QString op;
        QStringList sent;
        int depth = 0;
        while (!a.atEnd()) {
            const auto t = a.readNext();
            // Leaving an element lowers the depth before the next start tag raises it, so siblings
            // get the same depth: each part of a response is at 4.
            if (t == QXmlStreamReader::EndElement)
                --depth;
            if (t != QXmlStreamReader::StartElement)
                continue;
            ++depth;
            // Nothing is collected until the response element has been seen, so Envelope and Body
            // do not end up among the parts.
            if (a.name().endsWith(QLatin1String("Response")))
                op = a.name().toString();
            else if (!op.isEmpty() && depth == 4)  // Envelope, Body, the response, its parts
                sent << a.name().toString();
        }
        SCOPED_TRACE(name.toStdString());
        // Without a response element both lists would be empty and compare equal, so that case has
        // to fail here.
        ASSERT_FALSE(op.isEmpty());
        EXPECT_EQ(sent, parts.value(op));
        ++answers;
    }
    EXPECT_GE(answers, 41);

    get.path = "/";
    const tools::HttpResult info = test::exchangeWhilePumping(get);
    EXPECT_EQ(info.status, 200);
    EXPECT_TRUE(info.body.contains("<li>SwitchDecorderSourceToInput</li>"));
    get.path = "/soap/IVeltrixer";
    // The path that takes calls answers a GET with an explanation, not with the WSDL or the page.
    const tools::HttpResult soapGet = test::exchangeWhilePumping(get);
    EXPECT_EQ(soapGet.status, 500);
    EXPECT_TRUE(soapGet.body.contains(remoteText("SRemotePostOnly").toUtf8()));
}

// Holds one server and its console for the access tests. The console is declared first and so
// outlives the server that points to it.
class SoapAccessTest : public ::testing::Test {
protected:
    // Overrides the port with 0 so that the system picks a free one. A test may call this again to
    // restart the same server with other settings.
    void start(AccessSettings s) {
        s.servicePort = 0;
        server.setConsole(&console);
        ASSERT_TRUE(server.start(s).ok);
    }
    // Sends the recall of scene 3. An empty key sends no key header at all, which is a different
    // case from a wrong key; `headers` adds further ones, such as Authorization.
    tools::HttpResult recall(const QByteArray& key = {}, QList<QPair<QByteArray, QByteArray>> headers = {}) {
        tools::HttpCall call;
        call.port = server.port();
        call.body = encodeRequest(operationSpec(Op::RecallScene), {SoapValue::ofInt(3)});
        // Each call checks the key against its salted hash, which takes long under a sanitizer
        // on a busy machine; the test is about who gets in, not how fast.
        call.timeoutMs = 30000;
        test::addSoapHeaders(call);
        if (!key.isEmpty())
            call.headers.append(qMakePair(QByteArray("X-Access-Key"), QByteArray(key)));
        call.headers.append(headers);
        return test::exchangeWhilePumping(call);
    }
    FakeConsole console;
    SoapServer server;
};

TEST_F(SoapAccessTest, CallersWithoutKeyOrAllowedAddressChangeNothing) {
    AccessSettings s;
    // Not an address the test calls from, so the key is the only way in.
    s.allowedText = QStringLiteral("10.9.8.7");
    s.setKey(QStringLiteral("s3cret"));
    start(s);
    // No key, a wrong one, and the right one in other letter case: keys are compared
    // case-sensitively.
    for (const QByteArray& key : {QByteArray(), QByteArray("wrong"), QByteArray("S3CRET")}) {
        const tools::HttpResult r = recall(key);
        EXPECT_EQ(r.status, 401) << key.constData();
        EXPECT_TRUE(r.body.contains("SOAP-ENV:Client"));
        EXPECT_FALSE(r.header("WWW-Authenticate").isEmpty());
    }
    // Not even the WSDL or the information page.
    tools::HttpCall get;
    get.port = server.port();
    get.method = "GET";
    get.path = "/wsdl";
    EXPECT_EQ(test::exchangeWhilePumping(get).status, 401);
    EXPECT_TRUE(console.calls.isEmpty());

    EXPECT_EQ(recall("s3cret").status, 200);
    // Basic credentials are "user:password" in Base64. The password is the key, and a user name
    // made up for the test is accepted with it.
    const QByteArray basic = "Basic " + QByteArray("any:s3cret").toBase64();
    EXPECT_EQ(recall({}, {{"Authorization", basic}}).status, 200);
    // Exactly the two admitted calls arrived; the refused ones left no trace.
    EXPECT_EQ(console.calls, QStringList({"recall 3 group 0", "recall 3 group 0"}));
}

// Wrong keys from one address once cost nothing but the salted check, 11 a second without
// end: after a few the address waits (429 with "Retry-After", the key not checked, the right
// one neither), longer after each further one; other addresses call on, and the refusals
// are counted for the log.
TEST_F(SoapAccessTest, WrongKeysFromAnAddressHoldItOffAndAreCounted) {
    // Time moves only when the test advances it, so the waits can be checked to the second without
    // sleeping.
    vx::test::ManualClock clock;
    net::FailureThrottle::Limits limits;
    // Three wrong keys are free and the fourth starts a wait of 5 seconds. That fourth is itself
    // still answered with 401; the hold applies from the next call on.
    limits.freeFailures = 3;
    limits.firstDelayMs = 5000;
    auto throttle = std::make_shared<net::FailureThrottle>(limits, clock);
    server.setThrottle(throttle);
    AccessSettings s;
    s.allowedText = QStringLiteral("10.9.8.7");
    s.setKey(QStringLiteral("s3cret"));
    start(s);
    const auto from = [this](const char* address, const QByteArray& key) {
        tools::HttpCall call;
        call.port = server.port();
        call.from = QString::fromLatin1(address);
        call.body = encodeRequest(operationSpec(Op::RecallScene), {SoapValue::ofInt(3)});
        call.timeoutMs = 30000;
        test::addSoapHeaders(call);
        call.headers.append(qMakePair(QByteArray("X-Access-Key"), key));
        return test::exchangeWhilePumping(call);
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(from("127.0.95.66", "guess" + QByteArray::number(i)).status, 401) << i;
    for (const QByteArray& key : {QByteArray("guess"), QByteArray("s3cret")}) {
        const tools::HttpResult held = from("127.0.95.66", key);
        EXPECT_EQ(held.status, 429) << key.constData();
        EXPECT_EQ(held.header("Retry-After"), "5");
        EXPECT_TRUE(held.body.contains(
            remoteText("SRemoteKeyHeld").replace(QStringLiteral("%d"), QStringLiteral("5")).toUtf8()));
    }
    EXPECT_TRUE(console.calls.isEmpty());
    // Another caller with the key is not held.
    EXPECT_EQ(from("127.0.95.7", "s3cret").status, 200);
    // A call without a key is refused but is no guess: the summary below counts it as unchecked,
    // not as a failure.
    EXPECT_EQ(from("127.0.95.8", {}).status, 401);
    // Exactly the first wait. The next wrong key is checked again, as the fifth failure, and
    // doubles the wait to 10 seconds.
    clock.advance(5000);
    EXPECT_EQ(from("127.0.95.66", "guess").status, 401);
    EXPECT_EQ(from("127.0.95.66", "guess").status, 429);
    EXPECT_EQ(from("127.0.95.66", "guess").header("Retry-After"), "10");
    clock.advance(10000);
    EXPECT_EQ(from("127.0.95.66", "s3cret").status, 200);
    // The first address has 4 + 1 = 5 checked failures and 2 + 2 = 4 calls refused while held. The
    // second only called without a key, and the caller that got in at once is not listed.
    const QList<net::FailureThrottle::Summary> summary = throttle->takeSummary();
    ASSERT_EQ(summary.size(), 2) << summary.size();
    EXPECT_EQ(summary[0].address, QStringLiteral("127.0.95.66"));
    EXPECT_EQ(summary[0].failures, 5);
    EXPECT_EQ(summary[0].refused, 4);
    EXPECT_EQ(summary[1].address, QStringLiteral("127.0.95.8"));
    EXPECT_EQ(summary[1].unchecked, 1);
}

TEST_F(SoapAccessTest, WithoutKeyOnlyAllowedAddressesCallAndOpenAccessLetsAllIn) {
    // Neither an address nor a key is admitted. A key sent along must not match the one that was
    // not set.
    AccessSettings none;
    none.allowedText.clear();
    start(none);
    EXPECT_EQ(recall("anything").status, 401);
    AccessSettings open = none;
    open.openAccess = true;
    // Starts the running server anew with the new settings; recall() asks for the port each time
    // and so finds it.
    start(open);
    EXPECT_EQ(recall().status, 200);
    EXPECT_EQ(console.calls.size(), 1);
}

TEST_F(SoapAccessTest, AWindowThreadThatDoesNotTakeTheCallGivesABusyAnswerAndNothingRunsLater) {
    start(loopbackAccess());
    // Short, so that the server gives up soon on a thread that will not take the call.
    server.setCallWait(std::chrono::milliseconds(100));
    tools::HttpResult r;
    // A plain thread instead of the pumping helper, which would turn the events this test
    // withholds. `r` is read only after the join, so it needs no lock.
    std::thread client([&] {
        tools::HttpCall call;
        call.port = server.port();
        call.body = encodeRequest(operationSpec(Op::RecallScene), {SoapValue::ofInt(3)});
        test::addSoapHeaders(call);
        r = tools::httpExchange(call);
    });
    client.join();  // this thread turns no events meanwhile
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.header("Retry-After"), "2");
    EXPECT_TRUE(r.body.contains(remoteText("SRemoteBusy").toUtf8())) << r.body.constData();
    // The condition is never met, so this turns events for the full 100 ms. A call still queued
    // after the busy answer would run now and show up in the console.
    vx::test::pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(console.calls.isEmpty());
}

TEST_F(SoapAccessTest, StoppingWhileACallWaitsEndsTheWait) {
    start(loopbackAccess());
    tools::HttpResult r;
    std::thread client([&] {
        tools::HttpCall call;
        call.port = server.port();
        call.body = encodeRequest(operationSpec(Op::CloseWindow), {SoapValue::ofInt(1)});
        test::addSoapHeaders(call);
        r = tools::httpExchange(call);
    });
    // Gives the request time to reach the server and wait there for this thread, which turns no
    // events.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.stop();  // must not wait for the call, which waits for this thread
    client.join();
    EXPECT_NE(r.status, 200);  // closed, or answered busy
    EXPECT_TRUE(console.calls.isEmpty());
    EXPECT_FALSE(server.isRunning());
}

TEST(SoapServerStart, APortInUseIsReportedWithAddressAndPort) {
    // Keeps listening to the end of the test, so the port stays taken while the server tries it.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    SoapServer server;
    // The port is passed separately here, since the settings of loopbackAccess leave the choice to
    // the system.
    const HttpService::Start s = server.start(loopbackAccess(), taken.serverPort());
    EXPECT_FALSE(s.ok);
    // Only the start is compared, because the reason after the colon is worded by the system.
    EXPECT_TRUE(s.error.startsWith(QStringLiteral("127.0.0.1:%1: ").arg(taken.serverPort())))
        << s.error.toStdString();
    EXPECT_FALSE(server.isRunning());
    EXPECT_EQ(server.lastError(), s.error);
}

}  // namespace
}  // namespace vx::remote
