#include "remote/remote_servers.h"

#include "remote/remote_texts.h"
#include "remote/soap_wsdl.h"

#include <QHostInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace vx::remote {
namespace {

HttpReply refusedReply(bool soap) {
    HttpReply r;
    r.status = 401;
    r.headers.append(qMakePair(QByteArray("WWW-Authenticate"),
                               QByteArray("Basic realm=\"VideoWall remote control\"")));
    if (soap) {
        r.contentType = "text/xml; charset=utf-8";
        r.body = encodeFault({SoapFault::Code::Client, remoteText("SWebAccessRefused")});
    } else {
        // Read on the server's thread: the texts were registered when the server was made.
        // A page in the console's language with the way back, as every refusal.
        r.contentType = "text/html; charset=utf-8";
        r.body = buildMessagePage(QStringLiteral("-"), remoteText("SWebAccessRefused")).toUtf8();
    }
    return r;
}

HttpReply soapReply(const SoapAnswer& answer) {
    HttpReply r;
    r.status = answer.fault ? 500 : 200;
    r.contentType = "text/xml; charset=utf-8";
    r.body = answer.body;
    return r;
}

HttpReply soapFaultReply(SoapFault::Code code, const QString& text, int status = 500) {
    HttpReply r = soapReply({true, encodeFault({code, text})});
    r.status = status;
    return r;
}

HttpReply plainReply(int status, const QByteArray& text) {
    HttpReply r;
    r.status = status;
    r.body = text + '\n';
    return r;
}

// 503 with "Retry-After": the window's thread did not take the call up in time.
HttpReply busyReply(bool soap) {
    HttpReply r = net::busyAnswer(kRetryAfterSeconds);
    if (soap) {
        r.contentType = "text/xml; charset=utf-8";
        r.body = encodeFault({SoapFault::Code::Server, remoteText("SRemoteBusy")});
    } else {
        r.contentType = "text/html; charset=utf-8";
        r.body = buildMessagePage(QStringLiteral("-"), remoteText("SWebBusy")).toUtf8();
    }
    return r;
}

// The checks both listeners make from the head; an answer refuses.
std::optional<HttpReply> refusalOfOrigin(const HttpHead& head, const QList<QHostAddress>& listening,
                                         const QString& ownName, bool soap) {
    if (!hostNamesServer(head, listening, ownName)) {
        const QString text = remoteText("SRemoteWrongHost");
        return soap ? soapFaultReply(SoapFault::Code::Client, text, 421)
                    : plainReply(421, text.toUtf8());
    }
    if (foreignOrigin(head)) {
        const QString text = remoteText("SRemoteOtherOrigin");
        return soap ? soapFaultReply(SoapFault::Code::Client, text, 403)
                    : plainReply(403, text.toUtf8());
    }
    return std::nullopt;
}

// The media type of a Content-Type value, in lower case and without parameters.
QByteArray mediaType(const QByteArray& contentType) {
    const qsizetype semi = contentType.indexOf(';');
    return (semi < 0 ? contentType : contentType.left(semi)).trimmed().toLower();
}

HttpReply htmlReply(const QString& html, int status = 200) {
    HttpReply r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.body = html.toUtf8();
    return r;
}

// "host" or "host:port" of the request, when it is a plain one.
QString requestHost(const HttpHead& request, quint16 port) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9.\\-\\[\\]:]{1,255}$"));
    const QString host = QString::fromLatin1(request.header("Host"));
    if (plain.match(host).hasMatch())
        return host;
    return QStringLiteral("127.0.0.1:") + QString::number(port);
}

QString operationsPage() {
    QString list;
    for (const OperationSpec& op : operations())
        list += QStringLiteral("<li>") + QLatin1String(op.name) + QStringLiteral("</li>");
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"/><title>") +
           QLatin1String(kServiceName) + QStringLiteral("</title></head><body><h1>") +
           QLatin1String(kServiceName) +
           QStringLiteral("</h1><p><a href=\"/wsdl/IVeltrixer\">WSDL</a></p><ul>") + list +
           QStringLiteral("</ul></body></html>\n");
}

QByteArray cookieValue(const QByteArray& cookieHeader, const QByteArray& name) {
    for (const QByteArray& part : cookieHeader.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.startsWith(QByteArray(name + '=')))
            return p.mid(name.size() + 1);
    }
    return {};
}

bool isSessionId(const QByteArray& id) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    return hex.match(QString::fromLatin1(id)).hasMatch();
}

int numberOr0(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

}  // namespace

// --- SoapServer -------------------------------------------------------------------------------

net::HttpServerLimits remoteHttpLimits() {
    net::HttpServerLimits l;
    l.maxBodyBytes = kMaxRemoteBody;
    l.parser.maxBodyBytes = kMaxRemoteBody;
    l.retryAfterSeconds = kRetryAfterSeconds;
    l.maxConnections = kRemoteMaxConnections;
    l.maxPerAddress = kRemoteMaxPerAddress;
    l.socketThreads = 8;  // a burst of read calls is answered on all of them at once
    l.handlerThreads = 64;
    return l;
}

namespace {

// 429 with "Retry-After": the caller's address guessed wrong keys and waits before the next
// key is checked.
HttpReply heldReply(bool soap, qint64 waitMs) {
    const int seconds = int(std::clamp<qint64>((waitMs + 999) / 1000, 1, 24 * 3600));
    const QString text = remoteText("SRemoteKeyHeld").replace(QStringLiteral("%d"), QString::number(seconds));
    HttpReply r = soap ? soapFaultReply(SoapFault::Code::Client, text, 429) : plainReply(429, text.toUtf8());
    r.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray::number(seconds)));
    r.close = true;
    return r;
}

// The gate's decision from the head, then the other head checks (`others`, in that order).
// A caller that presents a key while its address waits after wrong keys (`throttle`, which
// also counts the refusals) is held off whatever the key, even one that passed before: the
// answer tells a guesser nothing. Otherwise a key the gate must check with its salted hash
// is checked on a worker thread.
net::Admission screened(const std::shared_ptr<const AccessGate>& gate,
                        const std::shared_ptr<net::FailureThrottle>& throttle, const HttpHead& head,
                        bool soap, std::optional<HttpReply> others) {
    net::Admission a;
    const AccessGate::Verdict verdict =
        gate->quickVerdict(head.peer, head.header("Authorization"), head.header("X-Access-Key"));
    if (verdict == AccessGate::Verdict::Refused) {
        throttle->refusedUnchecked(head.peer);
        a.refusal = refusedReply(soap);
    } else if (verdict == AccessGate::Verdict::Admitted) {
        a.refusal = std::move(others);
    } else if (const qint64 wait = throttle->waitBefore(head.peer); wait > 0) {
        a.refusal = heldReply(soap, wait);
    } else if (verdict == AccessGate::Verdict::KnownKey) {
        throttle->succeeded(head.peer);
        a.refusal = std::move(others);
    } else {
        a.slowCheck = [gate, throttle, peer = head.peer, authorization = head.header("Authorization"),
                       key = head.header("X-Access-Key"), soap,
                       others = std::move(others)]() -> std::optional<HttpReply> {
            if (!gate->admits(peer, authorization, key)) {
                throttle->failed(peer);
                return refusedReply(soap);
            }
            throttle->succeeded(peer);
            return others;
        };
    }
    return a;
}

// Requests the SOAP listener answers on its sockets' threads without the console: the WSDL
// and the operations page.
std::optional<HttpReply> soapStaticReply(const HttpRequestData& request, quint16 port) {
    if (request.path.startsWith(QLatin1String("/wsdl"))) {
        HttpReply r;
        r.contentType = "text/xml; charset=utf-8";
        r.body = buildWsdl(QStringLiteral("http://") + requestHost(request, port) +
                           QStringLiteral("/soap/IVeltrixer"));
        return r;
    }
    if (!request.path.startsWith(QLatin1String("/soap")))
        return htmlReply(operationsPage());
    if (request.method != "POST")
        return soapFaultReply(SoapFault::Code::Client, remoteText("SRemotePostOnly"));
    return std::nullopt;
}

// The callers the listeners keep their places for: those on the allow list, when there is one
// (the others share a small pool of their own); none when access is open to all or only the
// key lets callers in.
std::function<bool(const QHostAddress&)> knownCallersOf(const std::shared_ptr<const AccessGate>& gate) {
    if (!gate->hasAllowList())
        return {};
    return [gate](const QHostAddress& peer) { return gate->knowsCaller(peer); };
}

// Bodies up to this size are read on the sockets' threads; larger ones on a worker thread.
constexpr qsizetype kQuickBodyBytes = 64 * 1024;

}  // namespace

SoapServer::SoapServer(QObject* parent, net::HttpServerLimits limits)
    : QObject(parent), throttle_(std::make_shared<net::FailureThrottle>()) {
    gate_ = std::make_shared<AccessGate>(AccessSettings{});
    http_ = std::make_unique<HttpService>([this](const HttpHead& h) { return screen(h); },
                                          [this](const HttpRequestData& r) { return handle(r); },
                                          limits, this,
                                          [this](const HttpRequestData& r) { return quick(r); });
}

SoapServer::~SoapServer() {
    // The server stops taking requests while http_ is still there: a request handled
    // during the reset would find it gone.
    http_->stop();
    http_.reset();
}

HttpService::Start SoapServer::start(const AccessSettings& settings, std::optional<quint16> port) {
    http_->stop();
    gate_ = std::make_shared<AccessGate>(settings);
    http_->server().setKnownCallers(knownCallersOf(gate_));
    listening_ = settings.listenAddresses();
    ownName_ = QHostInfo::localHostName();
    const int wanted = port ? *port : settings.servicePort;
    snapshots_.setRemoteUser(settings.user);
    snapshots_.publish();
    const HttpService::Start started =
        http_->start(listening_, quint16(std::clamp(wanted, 0, 65535)));
    snapshots_.setActive(started.ok);
    return started;
}

void SoapServer::stop() {
    snapshots_.setActive(false);
    http_->stop();
}

net::Admission SoapServer::screen(const HttpHead& head) const {
    const bool soap = head.path.startsWith(QLatin1String("/soap"));
    std::optional<HttpReply> others = refusalOfOrigin(head, listening_, ownName_, soap);
    if (!others && soap && head.method == "POST") {
        const QByteArray type = mediaType(head.header("Content-Type"));
        if (type != "text/xml" && type != "application/soap+xml")
            others = soapFaultReply(SoapFault::Code::Client, remoteText("SRemoteContentType"), 415);
        else if (type == "text/xml" && !head.hasHeader("SOAPAction"))
            others = soapFaultReply(SoapFault::Code::Client, remoteText("SRemoteSoapAction"), 400);
    }
    return screened(gate_, throttle_, head, soap, std::move(others));
}

std::optional<HttpReply> SoapServer::quick(const HttpRequestData& request) {
    if (std::optional<HttpReply> r = soapStaticReply(request, http_->port()))
        return r;
    if (request.body.size() > kQuickBodyBytes)
        return std::nullopt;
    std::variant<SoapCall, SoapFault> decoded = decodeRequest(request.body);
    if (const SoapFault* fault = std::get_if<SoapFault>(&decoded))
        return soapReply({true, encodeFault(*fault)});
    const SoapCall& call = std::get<SoapCall>(decoded);
    const std::shared_ptr<const ConsoleSnapshot> snap = snapshots_.current();
    if (!snap || !snap->answers(call.spec->op))
        return std::nullopt;
    SnapshotConsole view(*snap);
    return soapReply(service_.call(view, call, gate_->settings().user));
}

HttpReply SoapServer::handle(const HttpRequestData& request) {
    if (std::optional<HttpReply> r = soapStaticReply(request, http_->port()))
        return *r;
    std::variant<SoapCall, SoapFault> decoded = decodeRequest(request.body);
    if (const SoapFault* fault = std::get_if<SoapFault>(&decoded))
        return soapReply({true, encodeFault(*fault)});
    const QString user = gate_->settings().user;
    const SoapCall call = std::get<SoapCall>(std::move(decoded));
    if (const std::shared_ptr<const ConsoleSnapshot> snap = snapshots_.current();
        snap && snap->answers(call.spec->op)) {
        SnapshotConsole view(*snap);
        return soapReply(service_.call(view, call, user));
    }
    const bool reads = answersFromSnapshot(call.spec->op);
    const auto live = [this, call, user, reads] {
        HttpReply r = soapReply(service_.call(call, user));
        if (!reads)
            snapshots_.publish();  // what the call changed shows in later reads at once
        return r;
    };
    // Nothing queues behind a call that already waits for a held window's thread: once the
    // short wait for it to be taken up has passed, this one is answered 503 and its
    // connection is free for other callers.
    if (http_->bridge().stillStalled(kReadCallWait, kHeldThreadWait))
        return busyReply(true);
    if (RemoteService::reachesDevice(call.spec->op))
        return handleDeviceCall(call, user);
    const std::optional<HttpReply> reply = http_->bridge().run(live, reads ? kReadCallWait : wait_);
    if (!reply)
        return busyReply(true);
    return *reply;
}

// The window's thread starts the exchange and returns; this (worker) thread waits for its
// outcome, then the window's thread makes the answer with the console as it is then.
HttpReply SoapServer::handleDeviceCall(const SoapCall& call, const QString& user) {
    const LaterOutcome outcome;
    auto started = std::make_shared<bool>(false);
    // start() keeps the answer's values in the call; finish() answers with them.
    auto kept = std::make_shared<SoapCall>(call);
    const std::optional<HttpReply> first = http_->bridge().run(
        [this, kept, user, started, done = outcome.completion()] {
            std::optional<SoapAnswer> answer = service_.start(*kept, user, done);
            if (!answer) {
                *started = true;
                return HttpReply{};
            }
            snapshots_.publish();
            return soapReply(*answer);
        },
        wait_);
    if (!first)
        return busyReply(true);
    if (!*started)
        return *first;
    const std::optional<bool> ended = outcome.wait(deviceWait_);
    if (!ended)
        return busyReply(true);  // a late outcome only lands in the shared state
    const std::optional<HttpReply> reply = http_->bridge().run(
        [this, kept, ok = *ended] {
            HttpReply r = soapReply(service_.finish(*kept, ok));
            snapshots_.publish();
            return r;
        },
        wait_);
    return reply ? *reply : busyReply(true);
}

// --- WebControlServer ---------------------------------------------------------------------

WebControlServer::WebControlServer(QObject* parent, net::HttpServerLimits limits)
    : QObject(parent), throttle_(std::make_shared<net::FailureThrottle>()) {
    remoteText("SWebAccessRefused");  // registers the texts on this (the window's) thread
    secret_.resize(32);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(secret_.data()),
                                          secret_.size() / 4);
    gate_ = std::make_shared<AccessGate>(access_);
    http_ = std::make_unique<HttpService>([this](const HttpHead& h) { return screen(h); },
                                          [this](const HttpRequestData& r) { return handle(r); },
                                          limits, this,
                                          [this](const HttpRequestData& r) { return quick(r); });
}

WebControlServer::~WebControlServer() {
    http_->stop();  // no request is handled while http_ is reset
    http_.reset();
}

void WebControlServer::setAccess(const AccessSettings& settings) {
    access_ = settings;
}

HttpService::Start WebControlServer::setPort(int port) {
    port_ = port <= 0 ? 80 : std::min(port, 65535);
    return apply();
}

HttpService::Start WebControlServer::setActive(bool active) {
    active_ = active;
    return apply();
}

HttpService::Start WebControlServer::apply() {
    snapshots_.setActive(false);
    http_->stop();
    if (!active_)
        return {};
    gate_ = std::make_shared<AccessGate>(access_);
    http_->server().setKnownCallers(knownCallersOf(gate_));
    listening_ = access_.listenAddresses();
    ownName_ = QHostInfo::localHostName();
    snapshots_.setRemoteUser(access_.user);
    snapshots_.publish();
    const HttpService::Start started = http_->start(listening_, quint16(port_));
    snapshots_.setActive(started.ok);
    return started;
}

net::Admission WebControlServer::screen(const HttpHead& head) const {
    return screened(gate_, throttle_, head, false,
                    refusalOfOrigin(head, listening_, ownName_, false));
}

QString WebControlServer::tokenFor(const QByteArray& sessionId) const {
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(sessionId, secret_, QCryptographicHash::Sha256).toHex());
}

namespace {

// What a request to the page carries: its session (a new one when it has none), the form
// token of the session and the command a POST names.
struct PageRequest {
    QList<QPair<QByteArray, QByteArray>> cookie;  // Set-Cookie for a new session
    QString token;
    std::optional<PageCommand> command;
    bool stale = false;  // a POST without its session's token
};

HttpReply notFoundReply() {
    return htmlReply(buildMessagePage(QStringLiteral("-"), remoteText("SWebNotFound")), 404);
}

// A method the page does not serve (anything but GET, HEAD and POST) is refused, never
// answered with the page.
bool servedMethod(const QByteArray& method) {
    return method == "GET" || method == "HEAD" || method == "POST";
}

HttpReply methodRefusedReply() {
    HttpReply reply =
        htmlReply(buildMessagePage(QStringLiteral("-"), remoteText("SWebMethodRefused")), 405);
    reply.headers.append(qMakePair(QByteArray("Allow"), QByteArray("GET, HEAD, POST")));
    return reply;
}

// The page (or a refusal) for the remote user on `c`, after running `command`.
HttpReply pageReply(Console& c, const PageStyle& style, const PageRequest& p, const QString& user) {
    const std::optional<Account> remote = c.account(user);
    if (!remote)
        return htmlReply(buildMessagePage(c.title(), remoteText("SWebRefused")), 403);
    if (p.stale)
        return htmlReply(buildMessagePage(c.title(), remoteText("SWebStaleForm")), 403);
    const QString result = p.command ? runPageCommand(c, *p.command, *remote) : QString();
    return htmlReply(buildPage(c, style, *remote, result, p.token));
}

HttpReply withPageHeaders(HttpReply reply, const PageRequest& p) {
    for (const auto& c : p.cookie)
        reply.headers.append(c);
    reply.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
    return reply;
}

}  // namespace

std::optional<HttpReply> WebControlServer::quick(const HttpRequestData& request) {
    if (request.path != QLatin1String("/"))
        return notFoundReply();
    if (!servedMethod(request.method))
        return methodRefusedReply();
    if (request.method == "POST")
        return std::nullopt;
    const std::shared_ptr<const ConsoleSnapshot> snap = snapshots_.current();
    if (!snap)
        return std::nullopt;
    // A GET only shows the page: it is made from the snapshot, here.
    PageRequest p;
    QByteArray session = cookieValue(request.header("Cookie"), kSessionCookie);
    if (!isSessionId(session))
        return std::nullopt;  // a new session is made by handle()
    p.token = tokenFor(session);
    SnapshotConsole view(*snap);
    return withPageHeaders(pageReply(view, style_, p, gate_->settings().user), p);
}

HttpReply WebControlServer::handle(const HttpRequestData& request) {
    if (request.path != QLatin1String("/"))
        return notFoundReply();
    if (!servedMethod(request.method))
        return methodRefusedReply();
    PageRequest p;
    QByteArray session = cookieValue(request.header("Cookie"), kSessionCookie);
    if (!isSessionId(session)) {
        session = QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0') +
                  QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
        p.cookie.append(qMakePair(QByteArray("Set-Cookie"),
                                  QByteArray(QByteArray(kSessionCookie) + '=' + session +
                                             "; Path=/; HttpOnly; SameSite=Strict")));
    }
    p.token = tokenFor(session);
    if (request.method == "POST") {
        const QUrlQuery form(QString::fromUtf8(request.body).replace(u'+', u' '));
        const QString sent = form.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        if (sent != p.token || !p.cookie.isEmpty()) {
            p.stale = true;
        } else {
            PageCommand c;
            c.cmd = form.queryItemValue(QStringLiteral("cmd"), QUrl::FullyDecoded);
            c.sceneId = numberOr0(form.queryItemValue(QStringLiteral("sceneid"), QUrl::FullyDecoded));
            c.group = numberOr0(form.queryItemValue(QStringLiteral("grp"), QUrl::FullyDecoded));
            p.command = c;
        }
    }
    const QString user = gate_->settings().user;
    if (!p.command) {
        // Nothing runs: the page comes from the snapshot when there is one.
        if (const std::shared_ptr<const ConsoleSnapshot> snap = snapshots_.current()) {
            SnapshotConsole view(*snap);
            return withPageHeaders(pageReply(view, style_, p, user), p);
        }
    }
    // Nothing queues behind work that already waits for a held window's thread (after the
    // short wait for it to be taken up).
    if (http_->bridge().stillStalled(kReadCallWait, kHeldThreadWait))
        return withPageHeaders(busyReply(false), p);
    if (!p.command) {
        // No snapshot yet: the page comes from the console.
        std::optional<HttpReply> page = http_->bridge().run(
            [this, p, user] {
                if (!console_)
                    return htmlReply(buildMessagePage(QStringLiteral("-"), remoteText("SWebClosing")), 503);
                return pageReply(*console_, style_, p, user);
            },
            wait_);
        return withPageHeaders(page ? std::move(*page) : busyReply(false), p);
    }
    // Only the command runs on the window's thread: it starts there and returns (a scene
    // recall with a completion), this (worker) thread waits for a recall's end, and the page
    // is made here from the snapshot published after the command.
    const LaterOutcome outcome;
    auto started = std::make_shared<PageCommandStart>();
    std::optional<HttpReply> reply = http_->bridge().run(
        [this, p, user, started, done = outcome.completionWithReason()] {
            if (!console_)
                return htmlReply(buildMessagePage(QStringLiteral("-"), remoteText("SWebClosing")), 503);
            const std::optional<Account> remote = console_->account(user);
            if (!remote)
                return htmlReply(buildMessagePage(console_->title(), remoteText("SWebRefused")), 403);
            *started = startPageCommand(*console_, *p.command, *remote, done);
            snapshots_.publish();
            return HttpReply{};
        },
        wait_);
    if (reply && reply->status == 200) {
        QString result = started->resultHtml;
        if (started->pending) {
            // Unknown yet: told as sent (or started).
            const std::optional<bool> ended = outcome.wait(deviceWait_);
            if (started->plan)
                result = planOutcomeHtml(ended, outcome.reason());
            else if (!ended && !started->unknownHtml.isEmpty())
                result = started->unknownHtml;
            else
                result = ended && !outcome.reason().isEmpty() ? outcome.reason()
                                                              : recallOutcomeHtml(ended);
        }
        const std::shared_ptr<const ConsoleSnapshot> snap = snapshots_.current();
        const std::optional<Account> remote = snap ? SnapshotConsole(*snap).account(user) : std::nullopt;
        if (!snap || !remote) {
            reply = busyReply(false);
        } else {
            SnapshotConsole view(*snap);
            reply = htmlReply(buildPage(view, style_, *remote, result, p.token));
        }
    }
    if (!reply)
        reply = busyReply(false);
    return withPageHeaders(std::move(*reply), p);
}

}  // namespace vx::remote
