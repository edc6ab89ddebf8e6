/*
 * Sends requests to boxes over one UDP socket and brings the matching replies back to the callers.
 * BoxLink keeps a queue of turns per box address, with just the head of a queue on the wire:
 * startHead sends it, onReadable and take match the reply, and finishHead runs the turn's step and
 * moves on. A deadline timer per box ends a turn that gets no answer. BoxCall builds the
 * individual commands on top, with typed results and cancelling. A step may send, cancel or even
 * destroy the link, so state is looked up again after it has run.
 */
#include "extender/box_client.h"

#include "extender/extender_texts.h"
#include "foundation/app/debug_log.h"
#include "foundation/delphi/format_text.h"
#include "foundation/monitor/monitor_data_list.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QTimer>

namespace vx::extender {
namespace {

const QString kLogTag = QStringLiteral("tarnix");
// Datagrams read in one pass; the rest wait for the next turn of the event loop.
constexpr int kDatagramsPerPass = 256;

RpcOutcome outcomeOf(RpcStatus status, QString message = {}) {
    RpcOutcome o;
    o.status = status;
    o.message = std::move(message);
    return o;
}

RpcOutcome boxError(const Reply& reply) {
    RpcOutcome o;
    o.status = RpcStatus::BoxError;
    o.code = reply.errorCode();
    o.message = reply.errorMessage();
    return o;
}

void logBoxError(const Reply& reply) {
    debugLog(kLogTag,
             QStringLiteral("code:%1 message:%2").arg(reply.errorCode()).arg(reply.errorMessage()));
}

// A box session token is a key to the box: its members ("token" of requests and of the
// login and get_token answers) are masked like passwords before traffic is shown or logged.
QByteArray maskBoxTokens(const QByteArray& bytes) {
    // Spares traffic without the word the cost of the regular expression.
    if (!bytes.contains("token"))
        return bytes;
    // Group 1 keeps the name and the colon. The value part steps over escaped characters, so a
    // token with an escaped quote inside is masked up to its real end.
    static constexpr char kTokenMember[] = R"re(("token"\s*:\s*)"(?:[^"\\]|\\.)*")re";
    static const QRegularExpression tokenMember(QString::fromLatin1(kTokenMember));
    // Latin-1 keeps every byte of the box's code page as it was.
    QString text = QString::fromLatin1(bytes);
    text.replace(tokenMember, QStringLiteral("\\1\"***\""));
    return text.toLatin1();
}

// The box's address as the sender of a datagram reads (the key of its queue).
QString boxKey(const QString& address) {
    // One spelling per box matters: take() looks the queue up by the sender's toString(). A text
    // that is no address stays its own key, and startHead fails it later.
    const QHostAddress a(address);
    return a.isNull() ? address : a.toString();
}

// A reply read into `out` by `reader`: an error answer is the box's error, a reply of other
// member types a bad reply.
template <class T>
RpcOutcome readInto(const Reply& r, std::optional<T> (*reader)(const Reply&), T* out,
                    bool logError) {
    // The box's own error is tested before the reader runs. `out` is written on success alone, so
    // after a failure it still holds what the caller put there.
    if (r.hasError()) {
        if (logError)
            logBoxError(r);
        return boxError(r);
    }
    const std::optional<T> v = reader(r);
    if (!v)
        return outcomeOf(RpcStatus::BadReply);
    *out = *v;
    return outcomeOf(RpcStatus::Ok);
}

// A setting: success is a "result" of null or an empty text; anything else is a refusal.
RpcOutcome readSetResult(const Reply& r, bool logError) {
    if (r.hasError()) {
        if (logError)
            logBoxError(r);
        return boxError(r);
    }
    // A refusal has no error code, so the text of "result" becomes the message that rpcFailureText
    // can show.
    if (!isEmptyResult(r))
        return outcomeOf(RpcStatus::BoxError,
                         r.object.value(QStringLiteral("result")).toVariant().toString());
    return outcomeOf(RpcStatus::Ok);
}

}  // namespace

int bindFirstFree(QUdpSocket& socket, int base) {
    // Port 0 would let the system pick any port, so the search starts at 1 or above. A base beyond
    // kLocalPortLast skips the loop and gives 0, the sign for no port.
    for (int port = qMax(1, base); port <= kLocalPortLast; ++port) {
        // Binding is the test: no probe first, so no other program can take the port between.
        // Without address reuse: on Linux two UDP sockets that both ask for reuse share a port,
        // and replies would reach the wrong one.
        if (socket.bind(QHostAddress::AnyIPv4, quint16(port), QAbstractSocket::DontShareAddress))
            return port;
    }
    return 0;
}

// ---- BoxLink -----------------------------------------------------------------------------

BoxLink::BoxLink(ClientOptions options, QObject* parent) : QObject(parent), options_(options) {
    connect(&socket_, &QUdpSocket::readyRead, this, &BoxLink::onReadable);
}

BoxLink::~BoxLink() = default;

bool BoxLink::ensureBound() {
    if (port_ != 0)
        return true;
    // The port range is tried once per link. After a failure, later requests fail at once instead
    // of going through the range again.
    if (bindTried_)
        return false;
    bindTried_ = true;
    port_ = bindFirstFree(socket_, options_.localPortBase);
    if (port_ == 0)
        debugLog(kLogTag, QStringLiteral("no free local port from %1 to %2")
                              .arg(options_.localPortBase)
                              .arg(kLocalPortLast));
    return port_ != 0;
}

// Builds the request without sending it. The id is kept beside the bytes because take() compares
// it with the id of the reply, and the caller may still change the timeout, progress or log choice
// before send().
BoxLink::Request BoxLink::request(const QString& box, const QString& method,
                                  const JsonMembers& params, const QString& token, int id) const {
    Request r;
    r.box = box;
    r.method = method;
    r.bytes = buildRequest(method, params, token, id);
    r.id = id;
    r.monitorLog = options_.monitorLog;
    return r;
}

int BoxLink::pendingCount() const {
    int n = 0;
    // Counts the waiting turns and those already sent.
    for (const auto& [box, queue] : boxes_)
        n += int(queue.turns.size());
    return n;
}

BoxLink::BoxQueue& BoxLink::queueOf(const QString& box) {
    BoxQueue& q = boxes_[box];
    // The timer is made on the first use of a box and then reused for its later turns; the link is
    // its parent and deletes it.
    if (!q.deadline) {
        q.deadline = new QTimer(this);
        q.deadline->setSingleShot(true);
        connect(q.deadline, &QTimer::timeout, this, [this, box] {
            // Replies waiting in the socket are taken first: an answer that came is never told
            // as missing, and reading arms the socket's notice of datagrams again should one
            // have gone unheard (the link would hear no box any more).
            const QPointer<BoxLink> self(this);
            onReadable();
            // Reading may have run a step that destroyed the link.
            if (!self)
                return;
            // The read above may have finished this turn and sent the next one, whose deadline is
            // then running. The turn is given up just when a request is still out and its time is
            // over.
            const auto it = boxes_.find(box);
            if (it == boxes_.end() || it->second.turns.empty() || !it->second.sent ||
                it->second.deadline->isActive())
                return;
            debugLog(kLogTag, QStringLiteral("%1: no answer from %2")
                                  .arg(it->second.turns.front().request.method, box));
            finishHead(box, outcomeOf(RpcStatus::NoAnswer), {});
        });
    }
    return q;
}

std::shared_ptr<BoxCall> BoxLink::call(const QString& box) {
    return std::make_shared<BoxCall>(this, box);
}

// Queues a turn and returns the ticket that cancel() takes. The step runs once for each outcome of
// the turn, and by returning another request it can keep the turn for a further exchange.
quint64 BoxLink::send(Request request, Step step) {
    const quint64 ticket = ++nextTicket_;
    const QString box = boxKey(request.box);
    BoxQueue& q = queueOf(box);
    q.turns.push_back({ticket, std::move(request), std::move(step)});
    // Just the first turn of an empty queue needs a start; the ones behind it are started by
    // finishHead or cancel.
    if (q.turns.size() == 1) {
        // Never from inside this call: the caller finishes before its step can run.
        QMetaObject::invokeMethod(this, [this, box] { startHead(box); }, Qt::QueuedConnection);
    }
    return ticket;
}

// Takes a turn out without running its step, so the caller hears nothing more of it. A ticket that
// is already done matches nothing and has no effect.
void BoxLink::cancel(quint64 ticket) {
    for (auto& [box, q] : boxes_) {
        for (auto it = q.turns.begin(); it != q.turns.end(); ++it) {
            if (it->ticket != ticket)
                continue;
            // Must be worked out before the erase, which makes the iterator invalid.
            const bool head = it == q.turns.begin();
            q.turns.erase(it);
            if (head) {
                // A reply still on its way is dropped: the next request has its own id.
                q.deadline->stop();
                q.sent = false;
                if (!q.turns.empty()) {
                    const QString key = box;
                    // Queued as in send(), so no step of another turn runs inside cancel().
                    QMetaObject::invokeMethod(this, [this, key] { startHead(key); },
                                              Qt::QueuedConnection);
                }
            }
            return;
        }
    }
}

void BoxLink::startHead(const QString& box) {
    const auto it = boxes_.find(box);
    // A queued start may come late: the turn can be cancelled or already sent by then. This test
    // also makes a second queued start for the same head do nothing.
    if (it == boxes_.end() || it->second.turns.empty() || it->second.sent)
        return;
    BoxQueue& q = it->second;
    const Request& r = q.turns.front().request;
    // Failures in this method go through finishHead, so the caller's step still learns the outcome
    // and the next turn gets its chance.
    if (!ensureBound()) {
        finishHead(box, outcomeOf(RpcStatus::NoSocket,
                                  delphiFormat(kmText("SKmNoFreePort"),
                                               {options_.localPortBase, kLocalPortLast})),
                   {});
        return;
    }
    const QHostAddress to(box);
    if (to.isNull() || to.protocol() != QAbstractSocket::IPv4Protocol) {
        finishHead(box, outcomeOf(RpcStatus::NoSocket), {});
        return;
    }
    // Logged before the write, so a request that could not be sent appears in the log too.
    log(true, box + u':' + QString::number(options_.boxPort), r.bytes, r.monitorLog);
    if (socket_.writeDatagram(r.bytes, to, quint16(options_.boxPort)) != r.bytes.size()) {
        finishHead(box, outcomeOf(RpcStatus::NoSocket, socket_.errorString()), {});
        return;
    }
    q.sent = true;
    // A request without its own timeout gets the general one. The timer starts here and nowhere
    // else, so progress replies do not extend it.
    q.deadline->start(r.timeoutMs > 0 ? r.timeoutMs : options_.replyTimeoutMs);
}

// Ends the exchange at the head of the queue, whether by reply, timeout or send failure. The turn
// stays in the queue while its step runs, so a request the step sends to the same box lines up
// behind it.
void BoxLink::finishHead(const QString& box, const RpcOutcome& outcome, const Reply& reply) {
    auto it = boxes_.find(box);
    if (it == boxes_.end() || it->second.turns.empty())
        return;
    it->second.deadline->stop();
    it->second.sent = false;
    const quint64 ticket = it->second.turns.front().ticket;
    // Copied, because cancelling inside the step erases the turn that holds the original.
    const Step step = it->second.turns.front().step;  // the step may send or cancel
    const QPointer<BoxLink> self(this);
    std::optional<Request> next = step ? step(outcome, reply) : std::nullopt;
    if (!self)
        return;
    BoxQueue& q = boxes_[box];  // map elements never move
    // The ticket tells whether the head is still the turn whose step just ran; popping without
    // this test could remove someone else's request.
    if (q.turns.empty() || q.turns.front().ticket != ticket) {
        startHead(box);  // the turn was cancelled in its step
        return;
    }
    // The follow-up takes over the same turn, so its ticket and step stay valid and no other
    // request to the box slips in between. The box is set again because a turn cannot move to
    // another queue.
    if (next) {
        next->box = box;
        q.turns.front().request = std::move(*next);
    } else {
        q.turns.pop_front();
    }
    startHead(box);
}

void BoxLink::onReadable() {
    const QPointer<BoxLink> self(this);
    // A step run by take() may destroy the link, so self is tested before the socket is touched
    // again.
    for (int n = 0; self && socket_.hasPendingDatagrams(); ++n) {
        // Reading resumes through a queued call, so a flood of datagrams cannot keep timers and
        // the user interface waiting.
        if (n == kDatagramsPerPass) {
            QMetaObject::invokeMethod(this, &BoxLink::onReadable, Qt::QueuedConnection);
            return;
        }
        const QNetworkDatagram d = socket_.receiveDatagram();
        take(d.data(), d.senderAddress(), d.senderPort());
    }
}

void BoxLink::take(const QByteArray& data, const QHostAddress& from, int port) {
    const QString sender = from.toString();
    const auto it = boxes_.find(sender);
    // Shown where the requests of the box asked are shown.
    log(false, sender + u':' + QString::number(port), data,
        it != boxes_.end() && !it->second.turns.empty() ? it->second.turns.front().request.monitorLog
                                                        : options_.monitorLog);
    const QString text = fromWire(data);
    // Accepts data just from the box port and while a request to that sender is out. Discovery
    // answers and texts under 4 characters are dropped as well, and the deadline keeps running.
    if (port != options_.boxPort || text.size() < 4 || isDiscoveryAnswer(text) ||
        it == boxes_.end() || it->second.turns.empty() || !it->second.sent) {
        ++dropped_;
        return;
    }
    const Request& r = it->second.turns.front().request;
    const auto parsed = parseReply(text);
    // A late reply to an earlier request fails here when its id differs, and the current request
    // goes on waiting.
    if (!parsed || replyId(parsed->object) != r.id) {
        ++dropped_;
        return;
    }
    // A request with a progress function may get several replies under one id. Each goes to that
    // function, and the turn ends when it returns true.
    if (r.progress) {
        const quint64 ticket = it->second.turns.front().ticket;
        const QPointer<BoxLink> self(this);
        const bool ends = r.progress(*parsed);
        // The progress may have cancelled the turn.
        if (!self || it->second.turns.empty() || it->second.turns.front().ticket != ticket ||
            !ends)
            return;
    }
    // Ok means here that a matching reply arrived; whether it holds an error from the box is for
    // the step to read.
    finishHead(sender, outcomeOf(RpcStatus::Ok), *parsed);
}

void BoxLink::log(bool out, const QString& peer, const QByteArray& bytes, bool monitor) {
    const QString dir = out ? QStringLiteral("->") : QStringLiteral("<-");
    // Masked before the two ways part, so neither the monitor nor the debug log gets a token.
    const QByteArray shown = maskBoxTokens(bytes);
    if (monitor)
        addMonitorData(dir, peer, shown);  // masks password members itself
    else
        debugLog(kLogTag, dir + peer + QStringLiteral(">>> ") + fromWire(shown));
}

// ---- BoxCall -----------------------------------------------------------------------------

void BoxCall::cancel() {
    // Set first, so a step that still runs sees it and does not call `done`.
    cancelled_ = true;
    if (ticket_ != 0 && link_)
        link_->cancel(ticket_);
    ticket_ = 0;
}

// Sends one request, turns its reply into an outcome with `read` and hands that to `done`. After a
// cancel or without a link it returns without calling `done`. The object must be owned by a
// shared_ptr, since shared_from_this needs one.
void BoxCall::exchange(BoxLink::Request request, std::function<RpcOutcome(const Reply&)> read,
                       Done done) {
    if (cancelled_ || !link_)
        return;
    // Held by the step, so the call lives until its turn is over even when the caller drops its
    // own pointer.
    const std::shared_ptr<BoxCall> self = shared_from_this();
    // A choice made on the call overrides the one the link put into the request.
    if (monitorLog_)
        request.monitorLog = *monitorLog_;
    ticket_ = link_->send(std::move(request),
                          [self, read = std::move(read), done = std::move(done)](
                              const RpcOutcome& o, const Reply& r) -> std::optional<BoxLink::Request> {
                              // Cleared before `done` runs: `done` may start the next exchange on
                              // this call, and clearing later would wipe out the new ticket.
                              self->ticket_ = 0;
                              if (self->cancelled_)
                                  return std::nullopt;
                              // A timeout or send failure passes through unread. Without a `read`
                              // function the arrival of a reply is enough for success.
                              const RpcOutcome out = o.ok() && read ? read(r) : o;
                              if (done)
                                  done(out);
                              return std::nullopt;
                          });
}

namespace {

// A request whose reply is read into a value of type T, handed to `done` with the outcome.
template <class T>
void readRequest(BoxCall& call, BoxLink::Request request,
                 std::function<RpcOutcome(const Reply&, T*)> read, BoxCall::Read<T> done) {
    // Shared by the two functions below: the first fills the value, the second hands it on. After
    // a failed read `done` gets a default value, so it has to look at the outcome first.
    auto value = std::make_shared<T>();
    call.exchange(
        std::move(request), [value, read = std::move(read)](const Reply& r) { return read(r, value.get()); },
        [value, done = std::move(done)](const RpcOutcome& o) {
            if (done)
                done(o, *value);
        });
}

}  // namespace

void BoxCall::getToken(const QString& appId, const QString& hardId, int id, Read<QString> done) {
    if (!link_)
        return;
    readRequest<QString>(*this,
                         link_->request(box_, QStringLiteral("get_token"),
                                        JsonMembers().str("appid", appId).str("hardid", hardId),
                                        {}, id),
                         [](const Reply& r, QString* token) {
                             // An empty token is well formed but useless to the caller, so it
                             // counts as a bad reply.
                             const RpcOutcome o = readInto<QString>(r, readToken, token, true);
                             return o.ok() && token->isEmpty() ? outcomeOf(RpcStatus::BadReply) : o;
                         },
                         std::move(done));
}

// Runs prelogin and login as one turn with a single step function. Errors in either stage reach
// `done` once, and the step member of the outcome tells which stage failed.
void BoxCall::loginWith(const QString& user, const QString& password, int preLoginId, int loginId,
                        std::function<void(const LoginOutcome&)> done) {
    if (cancelled_ || !link_)
        return;
    const std::shared_ptr<BoxCall> self = shared_from_this();
    const QPointer<BoxLink> link = link_;
    const QString box = box_;
    // Empty until the prelogin has succeeded; the step tells the two stages apart by it. It is
    // shared because finishHead runs a copy of the step, and a plain member would be lost with
    // that copy.
    auto preLogin = std::make_shared<std::optional<PreLoginInfo>>();
    auto step = [self, link, box, user, password, loginId, preLogin, done = std::move(done)](
                    const RpcOutcome& o, const Reply& r) -> std::optional<BoxLink::Request> {
        if (self->cancelled_) {
            self->ticket_ = 0;
            return std::nullopt;
        }
        LoginOutcome out;
        if (!preLogin->has_value()) {
            PreLoginInfo info;
            out.outcome = o.ok() ? readInto<PreLoginInfo>(r, readPreLogin, &info, true) : o;
            if (out.outcome.ok() && link) {
                // The login follows in the same turn of the box: nothing comes between.
                *preLogin = info;
                // The login needs the salt and pre_code of the prelogin reply, so it can be built
                // no earlier than here. The password member carries the result of
                // loginPasswordHash, not the typed text.
                BoxLink::Request login = link->request(
                    box, QStringLiteral("login"),
                    JsonMembers()
                        .str("username", user)
                        .str("pre_code", info.preCode)
                        .str("password", loginPasswordHash(info.salt, password, info.preCode)),
                    {}, loginId);
                // This request does not pass through exchange(), so the call's own log choice is
                // applied here.
                login.monitorLog = self->monitorLog_.value_or(login.monitorLog);
                // ticket_ stays set, as the login keeps the ticket of the turn and cancel() must
                // still find it.
                return login;
            }
            out.step = LoginOutcome::PreLoginFailed;
        } else {
            LoginInfo info;
            out.outcome = o.ok() ? readInto<LoginInfo>(r, readLogin, &info, true) : o;
            // A reply without an error but with an empty token is no login, since later requests
            // need the token.
            if (out.outcome.ok() && info.token.isEmpty())
                out.outcome = outcomeOf(RpcStatus::BadReply);
            out.step = out.outcome.ok() ? LoginOutcome::Done : LoginOutcome::LoginFailed;
            out.token = info.token;
        }
        // Cleared before `done` for the same reason as in exchange(): it may start a new request
        // on this call.
        self->ticket_ = 0;
        if (done)
            done(out);
        return std::nullopt;
    };
    BoxLink::Request preRequest = link_->request(
        box_, QStringLiteral("prelogin"),
        JsonMembers().str("ver", QStringLiteral("1.0")).str("username", user), {}, preLoginId);
    preRequest.monitorLog = monitorLog_.value_or(preRequest.monitorLog);
    ticket_ = link_->send(std::move(preRequest), std::move(step));
}

void BoxCall::logout(const QString& token, int id, Done done) {
    // No reader is given, so a matching reply counts as success whatever it holds.
    if (link_)
        exchange(link_->request(box_, QStringLiteral("logout"), {}, token, id), {}, std::move(done));
}

void BoxCall::factoryReset(const QString& token, int id, Done done) {
    // The link is tested here and in the commands below because link_->request runs before
    // exchange() makes its own test. The false leaves a refusal out of the debug log; the outcome
    // still carries it.
    if (link_)
        exchange(link_->request(box_, QStringLiteral("factory_reset"), {}, token, id),
                 [](const Reply& r) { return readSetResult(r, false); }, std::move(done));
}

void BoxCall::getBusinessStatus(const QString& token, int id, Read<BusinessStatus> done) {
    // The typed queries share this pattern: readInto checks for an error and converts, and
    // readRequest carries the value to `done`.
    if (link_)
        readRequest<BusinessStatus>(
            *this, link_->request(box_, QStringLiteral("get_business_status"), {}, token, id),
            [](const Reply& r, BusinessStatus* s) { return readInto(r, readBusinessStatus, s, false); },
            std::move(done));
}

void BoxCall::getGeneralConfig(const QString& token, int id, Read<GeneralConfig> done) {
    if (link_)
        readRequest<GeneralConfig>(
            *this, link_->request(box_, QStringLiteral("get_general_config"), {}, token, id),
            [](const Reply& r, GeneralConfig* c) { return readInto(r, readGeneralConfig, c, false); },
            std::move(done));
}

void BoxCall::getUserList(const QString& token, int id, Read<QList<BoxUser>> done) {
    if (link_)
        readRequest<QList<BoxUser>>(
            *this, link_->request(box_, QStringLiteral("get_user_list"), {}, token, id),
            [](const Reply& r, QList<BoxUser>* u) { return readInto(r, readUserList, u, false); },
            std::move(done));
}

void BoxCall::setGeneralConfig(const GeneralConfig& config, const QString& token, int id,
                               Done done) {
    // With true, an error answer of the box is also written to the debug log, as for the other
    // commands here that change its configuration or users.
    if (link_)
        exchange(link_->request(box_, QStringLiteral("set_general_config"),
                                generalConfigParams(config), token, id),
                 [](const Reply& r) { return readSetResult(r, true); }, std::move(done));
}

void BoxCall::configBusiness(const BusinessInfo& info, const QString& token, int id, Done done) {
    if (link_)
        exchange(link_->request(box_, QStringLiteral("config_business"), businessParams(info),
                                token, id),
                 [](const Reply& r) { return readSetResult(r, true); }, std::move(done));
}

void BoxCall::setNetParam(const NetParam& param, const QString& token, int id, Done done) {
    if (link_)
        exchange(link_->request(box_, QStringLiteral("set_net_param"), netParams(param), token, id),
                 [](const Reply& r) { return readSetResult(r, true); }, std::move(done));
}

void BoxCall::cancelBusiness(const QString& token, int id, Done done) {
    if (link_)
        exchange(link_->request(box_, QStringLiteral("cancel_business"), {}, token, id),
                 [](const Reply& r) { return readSetResult(r, false); }, std::move(done));
}

// The request id is fixed at 3 here, while the other commands take theirs from the caller. Old
// name and password travel with the new ones in the same request.
void BoxCall::modifyUser(const QString& token, const QString& user, const QString& password,
                         const QString& oldUser, const QString& oldPassword, int level,
                         Done done) {
    if (link_)
        exchange(link_->request(box_, QStringLiteral("modify_user"),
                                JsonMembers()
                                    .str("username", user)
                                    .str("oldusername", oldUser)
                                    .str("password", password)
                                    .str("oldpassword", oldPassword)
                                    .num("user_level", level),
                                token, 3),
                 [](const Reply& r) { return readSetResult(r, true); }, std::move(done));
}

// One request that draws several replies. The progress function judges them as they come and notes
// the result; the reader given to exchange() then just returns that note.
void BoxCall::upgrade(const UpgradeRequest& u, int id,
                      std::function<void(const QString&, int)> progress, Done done) {
    if (!link_)
        return;
    JsonMembers params;
    params.str("appid", u.appId)
        .str("hardid", u.hardId)
        .str("upgradename", u.upgradeName)
        .str("filesize", QString::number(u.fileSize))
        .str("filecrc", u.fileCrc)
        .str("serverip", u.serverIp)
        .str("serverport", QString::number(u.serverPort))
        .str("passwd", u.password);
    BoxLink::Request request = link_->request(box_, QStringLiteral("upgrade"), params, {}, id);
    // This one limit covers the whole upgrade, because progress replies do not restart the
    // deadline.
    request.timeoutMs = link_->options().upgradeTimeoutMs;
    // Shared between the progress function and the reader. The first value is replaced before the
    // turn can end by a reply, since each path that returns true sets it.
    auto end = std::make_shared<RpcOutcome>(outcomeOf(RpcStatus::BadReply));
    request.progress = [end, progress = std::move(progress)](const Reply& r) {
        // An error answer ends the upgrade at once, without a call of `progress`.
        if (r.hasError()) {
            *end = boxError(r);
            return true;
        }
        const auto p = readUpgradeProgress(r);
        if (!p)
            return false;  // other texts are skipped
        // Told before the end is decided, so the caller sees the final codes 0 and 2 as well.
        if (progress)
            progress(p->hardId, p->code);
        if (p->code == 0)
            *end = outcomeOf(RpcStatus::BoxError, QStringLiteral("upgrade failed"));
        else if (p->code == 2)
            *end = outcomeOf(RpcStatus::Ok);
        // Code 0 ends in failure and 2 in success; with another code the turn stays open for the
        // next reply.
        return p->code == 0 || p->code == 2;
    };
    exchange(std::move(request), [end](const Reply&) { return *end; }, std::move(done));
}

// ---- Texts -------------------------------------------------------------------------------

QString rpcFailureText(const RpcOutcome& outcome) {
    // A code from the box comes first, then the message, then a general text. A negative code
    // stands for none given, as with a refusal that has just a "result" text.
    if (outcome.status == RpcStatus::BoxError && outcome.code >= 0)
        return rpcErrorText(outcome.code);
    if (!outcome.message.isEmpty())
        return outcome.message;
    return kmText("SActFail");
}

// A timeout or send failure during the login gives the first line alone; the reason is added just
// for an answer from the box.
QString loginFailureText(const QString& kind, const QString& address, const LoginOutcome& login) {
    QString text = delphiFormat(kmText("sLoginDeviceFail"), {kind, address});
    // A refused prelogin is told on its own (reportPreLoginError); a refused login only here.
    if (login.step == LoginOutcome::LoginFailed && login.outcome.status == RpcStatus::BoxError)
        text += u'\n' + rpcFailureText(login.outcome);
    return text;
}

}  // namespace vx::extender
