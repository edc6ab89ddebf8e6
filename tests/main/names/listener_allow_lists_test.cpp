// Every listener that takes callers by their address reads the list of allowed callers the
// same way: over TCP the remote-control service and the web page ([RemoteAccess]
// AllowedCallers), over UDP the channel-name listener and the capture messenger ([NCSE] and
// [VNCMessenger] AllowedSenders). Each form an operator writes admits the peers it names and
// no other; a list that was given and reads nothing admits nobody, never everyone. Ranges,
// masks and "localhost" once read as nothing: the TCP listeners then refused the callers the
// dialog showed as allowed, the UDP ones took every sender.

#include "foundation/net/net_messenger.h"
#include "main/channels/channel_fixtures.h"
#include "main/names/channel_name_listener.h"
#include "remote/fake_console.h"
#include "remote/remote_servers.h"
#include "remote/remote_test_support.h"
#include "testsupport/free_port.h"

#include <gtest/gtest.h>
#include <QTest>
#include <QUdpSocket>

#include <functional>
#include <memory>

namespace vx {
namespace {

constexpr int kHeardWaitMs = 30000;  // a bound: the wait ends when the last peer is heard
// How long a list that admits nobody is given to (wrongly) hear someone.
constexpr int kSilenceMs = 400;

// One listener with a list: what its callers send, and whom it heard.
class Probe {
public:
    virtual ~Probe() = default;
    virtual void send(const QString& from) = 0;
    virtual QStringList heard() const = 0;
};

// A caller is heard by an HTTP listener when its GET is answered 200.
class HttpProbe : public Probe {
public:
    QStringList heard() const override { return heard_; }

protected:
    void get(quint16 port, const QByteArray& path, const QString& from) {
        tools::HttpCall call;
        call.port = port;
        call.from = from;
        call.method = "GET";
        call.path = path;
        if (remote::test::exchangeWhilePumping(call).status == 200)
            heard_ << from;
    }
    remote::test::FakeConsole console_;

private:
    QStringList heard_;
};

class SoapProbe final : public HttpProbe {
public:
    explicit SoapProbe(const QString& list) {
        remote::AccessSettings s;
        s.allowedText = list;
        s.servicePort = 0;
        server_.setConsole(&console_);
        server_.start(s);
    }
    void send(const QString& from) override { get(server_.port(), "/wsdl", from); }

private:
    remote::SoapServer server_;
};

class PageProbe final : public HttpProbe {
public:
    explicit PageProbe(const QString& list) {
        remote::AccessSettings s;
        s.allowedText = list;
        server_.setConsole(&console_);
        server_.setAccess(s);
        server_.setPort(vx::test::freeTcpPort());
        server_.setActive(true);
    }
    void send(const QString& from) override { get(server_.listeningPort(), "/", from); }

private:
    remote::WebControlServer server_;
};

// Each sender renames a channel of its own to its address.
class NamesProbe final : public Probe {
public:
    explicit NamesProbe(const QString& list) {
        test::addEntry(channels_, {0, 0});
        for (int c = 1; c <= 16; ++c)
            test::addEntry(channels_, {c, 0, SignalType::DVI});
        listener_.setAllowList(SenderAllowList::parse(list));
        socket_.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        listener_.attach(&socket_);
    }
    void send(const QString& from) override {
        auto sender = std::make_unique<QUdpSocket>();
        sender->bind(QHostAddress(from), 0);
        const int channel = int(senders_.size()) + 1;
        sender->writeDatagram(QByteArray::number(channel) + '=' + from.toLatin1(),
                              QHostAddress(QStringLiteral("127.0.0.1")), socket_.localPort());
        senders_.push_back(std::move(sender));
    }
    QStringList heard() const override {
        QStringList out;
        for (int c = 1; c <= 16; ++c) {
            const QString name = channels_.findChannel(c, 0)->getDisplayName();
            if (!name.startsWith(QStringLiteral("in")))
                out << name;
        }
        return out;
    }

private:
    ChannelList channels_;
    ChannelNameListener listener_{channels_, [] {}};
    QUdpSocket socket_;
    std::vector<std::unique_ptr<QUdpSocket>> senders_;
};

class MessengerProbe final : public Probe {
public:
    explicit MessengerProbe(const QString& list) {
        messenger_.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        messenger_.setAllowList(SenderAllowList::parse(list));
        QObject::connect(&messenger_, &NetMessenger::command, &messenger_,
                         [this](const QString& address, quint16, const QString&, const NameValueList&) {
                             heard_ << address;
                         });
    }
    void send(const QString& from) override {
        auto client = std::make_unique<NetMessenger>();
        client->bind(QHostAddress(from), 0);
        client->remoteHost = QStringLiteral("127.0.0.1");
        client->remotePort = messenger_.localPort();
        client->sendCommand(QStringLiteral("ClientTick"), {QStringLiteral("IDStr")}, {from});
        clients_.push_back(std::move(client));
    }
    QStringList heard() const override { return heard_; }

private:
    NetMessenger messenger_;
    std::vector<std::unique_ptr<NetMessenger>> clients_;
    QStringList heard_;
};

TEST(ListenerAllowLists, EveryListenerAdmitsWhatTheFormNamesAndAGivenListNeverEveryone) {
    const struct {
        const char* list;
        QStringList in;
        QStringList out;
    } forms[] = {
        {"127.0.95.10..19", {"127.0.95.10", "127.0.95.15"}, {"127.0.95.25", "127.0.0.1"}},
        {"127.0.95.20-29", {"127.0.95.25"}, {"127.0.95.15", "127.0.95.33"}},
        {"127.0.95.32/27", {"127.0.95.33"}, {"127.0.95.31", "127.0.95.64"}},
        {"127.0.95.0/255.255.255.240", {"127.0.95.9"}, {"127.0.95.16"}},
        {"127.0.95.*", {"127.0.95.200"}, {"127.0.96.1"}},
        {"localhost", {"127.0.0.1"}, {"127.0.95.7"}},
        {"127.0.95.7, 127.0.95.8", {"127.0.95.7", "127.0.95.8"}, {"127.0.95.9"}},
        {"10.0.0.0/8", {}, {"127.0.0.1", "127.0.95.7"}},
        // Given, and nothing in it can be read: nobody.
        {"wallpc", {}, {"127.0.0.1", "127.0.95.7"}},
        {"all", {}, {"127.0.0.1", "127.0.95.7"}},
        {"*", {}, {"127.0.0.1", "127.0.95.7"}},
    };
    const struct {
        const char* name;
        std::function<std::unique_ptr<Probe>(const QString&)> make;
    } listeners[] = {
        {"remote-control service", [](const QString& l) { return std::make_unique<SoapProbe>(l); }},
        {"web page", [](const QString& l) { return std::make_unique<PageProbe>(l); }},
        {"channel names", [](const QString& l) { return std::make_unique<NamesProbe>(l); }},
        {"capture messenger", [](const QString& l) { return std::make_unique<MessengerProbe>(l); }},
    };
    for (const auto& listener : listeners) {
        for (const auto& form : forms) {
            SCOPED_TRACE(std::string(listener.name) + " with \"" + form.list + '"');
            const std::unique_ptr<Probe> probe = listener.make(QString::fromLatin1(form.list));
            // The strangers first: a listener handles its callers in order, so once the last
            // allowed one is heard, a stranger taken in would have been heard before.
            for (const QString& from : form.out)
                probe->send(from);
            for (const QString& from : form.in)
                probe->send(from);
            if (form.in.isEmpty())
                QTest::qWait(kSilenceMs);
            else
                (void)QTest::qWaitFor([&] { return probe->heard().size() >= form.in.size(); }, kHeardWaitMs);
            QStringList heard = probe->heard();
            heard.sort();
            QStringList expected = form.in;
            expected.sort();
            EXPECT_EQ(heard, expected);
        }
    }
}

}  // namespace
}  // namespace vx
