#include "extender/box_client.h"

#include "extender/extender_texts.h"
#include "foundation/app/debug_log.h"
#include "foundation/delphi/format_text.h"
#include "foundation/monitor/monitor_data_list.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QRegularExpression>

#include <map>
#include <mutex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vx::extender {
namespace {

const QString kLogTag = QStringLiteral("tarnix");
constexpr int kWaitSliceMs = 50;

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

// A box session token is a key to the box: its members ("token" of requests and of the
// login and get_token answers) are masked like passwords before traffic is shown or logged.
QByteArray maskBoxTokens(const QByteArray& bytes) {
    if (!bytes.contains("token"))
        return bytes;
    static constexpr char kTokenMember[] = R"re(("token"\s*:\s*)"(?:[^"\\]|\\.)*")re";
    static const QRegularExpression tokenMember(QString::fromLatin1(kTokenMember));
    // Latin-1 keeps every byte of the box's code page as it was.
    QString text = QString::fromLatin1(bytes);
    text.replace(tokenMember, QStringLiteral("\\1\"***\""));
    return text.toLatin1();
}

}  // namespace

int bindFirstFree(QUdpSocket& socket, int base) {
    for (int port = qMax(1, base); port <= kLocalPortLast; ++port) {
        // Binding is the test: no probe first, so no other program can take the port between.
        // Without address reuse: on Linux two UDP sockets that both ask for reuse share a port,
        // and replies would reach the wrong one.
        if (socket.bind(QHostAddress::AnyIPv4, quint16(port), QAbstractSocket::DontShareAddress))
            return port;
    }
    return 0;
}

BoxClient::BoxClient(ClientOptions options) : options_(options) {}

BoxClient::~BoxClient() {
    if (fd_ >= 0)
        ::close(fd_);
}

int BoxClient::localPort() const {
    return port_;
}

bool BoxClient::ensureBound() {
    if (fd_ >= 0)
        return true;
    if (bindTried_)
        return false;
    bindTried_ = true;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int port = 0;
    // No address reuse: binding is the test whether the port is free.
    for (int p = qMax(1, options_.localPortBase); fd >= 0 && p <= kLocalPortLast; ++p) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_ANY);
        at.sin_port = htons(quint16(p));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
            port = p;
            break;
        }
    }
    if (port != 0) {
        fd_ = fd;
        port_ = port;
    } else if (fd >= 0) {
        ::close(fd);
    }
    if (port == 0) {
        debugLog(kLogTag, QStringLiteral("no free local port from %1 to %2")
                              .arg(options_.localPortBase)
                              .arg(kLocalPortLast));
        return false;
    }
    return true;
}

void BoxClient::log(bool out, const QString& peer, const QByteArray& bytes) {
    const QString dir = out ? QStringLiteral("->") : QStringLiteral("<-");
    const QByteArray shown = maskBoxTokens(bytes);
    if (options_.monitorLog)
        addMonitorData(dir, peer, shown);  // masks password members itself
    else
        debugLog(kLogTag, dir + peer + QStringLiteral(">>> ") + fromWire(shown));
}

bool BoxClient::send(const QByteArray& bytes) {
    const QHostAddress to(host_);
    if (to.isNull() || to.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    log(true, host_ + u':' + QString::number(options_.boxPort), bytes);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(to.toIPv4Address());
    at.sin_port = htons(quint16(options_.boxPort));
    return ::sendto(fd_, bytes.constData(), size_t(bytes.size()), 0,
                    reinterpret_cast<sockaddr*>(&at), sizeof at) == bytes.size();
}

bool BoxClient::receive(QByteArray* data, QHostAddress* from, int* port) {
    char buffer[65536];
    sockaddr_in at{};
    socklen_t length = sizeof at;
    const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&at), &length);
    if (n < 0)
        return false;
    *data = QByteArray(buffer, int(n));
    *from = QHostAddress(ntohl(at.sin_addr.s_addr));
    *port = ntohs(at.sin_port);
    return true;
}

void BoxClient::flush() {
    QByteArray data;
    QHostAddress from;
    int port = 0;
    while (receive(&data, &from, &port)) {
        ++dropped_;
        log(false, from.toString() + u':' + QString::number(port), data);
    }
}

RpcOutcome BoxClient::awaitReply(int id, qint64 deadlineMs, Reply* reply) {
    QElapsedTimer clock;
    clock.start();
    const QHostAddress box(host_);
    while (true) {
        if (options_.stop && options_.stop->load())
            return outcomeOf(RpcStatus::Stopped);
        QByteArray data;
        QHostAddress from;
        int port = 0;
        while (receive(&data, &from, &port)) {
            log(false, from.toString() + u':' + QString::number(port), data);
            const QString text = fromWire(data);
            if (from != box || port != options_.boxPort || text.size() < 4 ||
                isDiscoveryAnswer(text)) {
                ++dropped_;
                continue;
            }
            const auto parsed = parseReply(text);
            if (!parsed || replyId(parsed->object) != id) {
                ++dropped_;
                continue;
            }
            *reply = *parsed;
            return outcomeOf(RpcStatus::Ok);
        }
        const qint64 left = deadlineMs - clock.elapsed();
        if (left <= 0)
            return outcomeOf(RpcStatus::NoAnswer);
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, int(qMin<qint64>(left, kWaitSliceMs)));
    }
}

RpcOutcome BoxClient::exchange(const QString& method, const JsonMembers& params,
                               const QString& token, int id, Reply* reply) {
    if (!ensureBound())
        return outcomeOf(RpcStatus::NoSocket,
                         delphiFormat(kmText("SKmNoFreePort"), {options_.localPortBase, kLocalPortLast}));
    flush();
    if (!send(buildRequest(method, params, token, id)))
        return outcomeOf(RpcStatus::NoSocket);
    const RpcOutcome o = awaitReply(id, options_.replyTimeoutMs, reply);
    if (o.status == RpcStatus::NoAnswer)
        debugLog(kLogTag, QStringLiteral("%1: no answer from %2").arg(method, host_));
    return o;
}

RpcOutcome BoxClient::getToken(const QString& appId, const QString& hardId, int id,
                               QString* token) {
    Reply r;
    RpcOutcome o = exchange(QStringLiteral("get_token"),
                            JsonMembers().str("appid", appId).str("hardid", hardId),
                            {}, id, &r);
    if (!o.ok())
        return o;
    if (r.hasError()) {
        debugLog(kLogTag, QStringLiteral("code:%1 message:%2").arg(r.errorCode()).arg(r.errorMessage()));
        return boxError(r);
    }
    const auto t = readToken(r);
    if (!t)
        return outcomeOf(RpcStatus::BadReply);
    *token = *t;
    return t->isEmpty() ? outcomeOf(RpcStatus::BadReply) : o;
}

RpcOutcome BoxClient::preLogin(const QString& user, int id, PreLoginInfo* info) {
    Reply r;
    RpcOutcome o = exchange(QStringLiteral("prelogin"),
                            JsonMembers().str("ver", QStringLiteral("1.0")).str("username", user),
                            {}, id, &r);
    if (!o.ok())
        return o;
    if (r.hasError()) {
        info->code = r.errorCode();
        info->message = r.errorMessage();
        debugLog(kLogTag, QStringLiteral("code:%1 message:%2").arg(info->code).arg(info->message));
        return boxError(r);
    }
    const auto p = readPreLogin(r);
    if (!p)
        return outcomeOf(RpcStatus::BadReply);
    *info = *p;
    return o;
}

RpcOutcome BoxClient::login(const QString& user, const QString& passwordHash,
                            const QString& preCode, int id, LoginInfo* info) {
    Reply r;
    RpcOutcome o = exchange(QStringLiteral("login"),
                            JsonMembers()
                                .str("username", user)
                                .str("pre_code", preCode)
                                .str("password", passwordHash),
                            {}, id, &r);
    if (!o.ok())
        return o;
    if (r.hasError()) {
        info->code = r.errorCode();
        info->message = r.errorMessage();
        debugLog(kLogTag, QStringLiteral("code:%1 message:%2").arg(info->code).arg(info->message));
        return boxError(r);
    }
    const auto l = readLogin(r);
    if (!l || l->token.isEmpty())
        return outcomeOf(RpcStatus::BadReply);
    *info = *l;
    return o;
}

namespace {

// A box keeps one pre-login code per user: a second prelogin before the first one's login
// makes that login fail as a wrong password. The console's own threads (the status check, a
// command, a dialog) therefore take turns for the prelogin-login pair of one box.
std::mutex& boxHandshakeLock(const QString& box) {
    static std::mutex guard;
    static std::map<QString, std::mutex> locks;  // a map's elements never move
    const std::lock_guard<std::mutex> hold(guard);
    return locks[box];
}

}  // namespace

LoginOutcome BoxClient::loginWith(const QString& user, const QString& password, int preLoginId,
                                  int loginId) {
    const std::lock_guard<std::mutex> turn(boxHandshakeLock(host_));
    LoginOutcome out;
    PreLoginInfo pre;
    out.outcome = preLogin(user, preLoginId, &pre);
    if (!out.outcome.ok()) {
        out.step = LoginOutcome::PreLoginFailed;
        return out;
    }
    LoginInfo info;
    out.outcome = login(user, loginPasswordHash(pre.salt, password, pre.preCode), pre.preCode,
                        loginId, &info);
    if (!out.outcome.ok()) {
        out.step = LoginOutcome::LoginFailed;
        return out;
    }
    out.step = LoginOutcome::Done;
    out.token = info.token;
    return out;
}

RpcOutcome BoxClient::logout(const QString& token, int id) {
    Reply r;
    return exchange(QStringLiteral("logout"), {}, token, id, &r);
}

RpcOutcome BoxClient::setRequest(const QString& method, const JsonMembers& params,
                                 const QString& token, int id, bool logError) {
    Reply r;
    RpcOutcome o = exchange(method, params, token, id, &r);
    if (!o.ok())
        return o;
    if (r.hasError()) {
        if (logError)
            debugLog(kLogTag,
                     QStringLiteral("code:%1 message:%2").arg(r.errorCode()).arg(r.errorMessage()));
        return boxError(r);
    }
    // Success is a "result" of null or an empty text; anything else is a refusal.
    if (!isEmptyResult(r))
        return outcomeOf(RpcStatus::BoxError, r.object.value(QStringLiteral("result")).toVariant().toString());
    return o;
}

RpcOutcome BoxClient::factoryReset(const QString& token, int id) {
    return setRequest(QStringLiteral("factory_reset"), {}, token, id, false);
}

RpcOutcome BoxClient::getBusinessStatus(const QString& token, int id, BusinessStatus* status) {
    Reply r;
    RpcOutcome o = exchange(QStringLiteral("get_business_status"), {}, token, id, &r);
    if (!o.ok())
        return o;
    if (r.hasError())
        return boxError(r);
    const auto s = readBusinessStatus(r);
    if (!s)
        return outcomeOf(RpcStatus::BadReply);
    *status = *s;
    return o;
}

RpcOutcome BoxClient::getGeneralConfig(const QString& token, int id, GeneralConfig* config) {
    Reply r;
    RpcOutcome o = exchange(QStringLiteral("get_general_config"), {}, token, id, &r);
    if (!o.ok())
        return o;
    if (r.hasError())
        return boxError(r);
    const auto c = readGeneralConfig(r);
    if (!c)
        return outcomeOf(RpcStatus::BadReply);
    *config = *c;
    return o;
}

RpcOutcome BoxClient::getUserList(const QString& token, int id, QList<BoxUser>* users) {
    Reply r;
    RpcOutcome o = exchange(QStringLiteral("get_user_list"), {}, token, id, &r);
    if (!o.ok())
        return o;
    if (r.hasError())
        return boxError(r);
    const auto u = readUserList(r);
    if (!u)
        return outcomeOf(RpcStatus::BadReply);
    *users = *u;
    return o;
}

RpcOutcome BoxClient::setGeneralConfig(const GeneralConfig& config, const QString& token, int id) {
    return setRequest(QStringLiteral("set_general_config"), generalConfigParams(config), token, id,
                      true);
}

RpcOutcome BoxClient::configBusiness(const BusinessInfo& info, const QString& token, int id) {
    return setRequest(QStringLiteral("config_business"), businessParams(info), token, id, true);
}

RpcOutcome BoxClient::setNetParam(const NetParam& param, const QString& token, int id) {
    return setRequest(QStringLiteral("set_net_param"), netParams(param), token, id, true);
}

RpcOutcome BoxClient::cancelBusiness(const QString& token, int id) {
    return setRequest(QStringLiteral("cancel_business"), {}, token, id, false);
}

RpcOutcome BoxClient::modifyUser(const QString& token, const QString& user,
                                 const QString& password, const QString& oldUser,
                                 const QString& oldPassword, int level) {
    return setRequest(QStringLiteral("modify_user"),
                      JsonMembers()
                          .str("username", user)
                          .str("oldusername", oldUser)
                          .str("password", password)
                          .str("oldpassword", oldPassword)
                          .num("user_level", level),
                      token, 3, true);
}

RpcOutcome BoxClient::upgrade(const UpgradeRequest& u, int id,
                              const std::function<void(const QString&, int)>& progress) {
    if (!ensureBound())
        return outcomeOf(RpcStatus::NoSocket,
                         delphiFormat(kmText("SKmNoFreePort"), {options_.localPortBase, kLocalPortLast}));
    flush();
    JsonMembers params;
    params.str("appid", u.appId)
        .str("hardid", u.hardId)
        .str("upgradename", u.upgradeName)
        .str("filesize", QString::number(u.fileSize))
        .str("filecrc", u.fileCrc)
        .str("serverip", u.serverIp)
        .str("serverport", QString::number(u.serverPort))
        .str("passwd", u.password);
    if (!send(buildRequest(QStringLiteral("upgrade"), params, {}, id)))
        return outcomeOf(RpcStatus::NoSocket);
    QElapsedTimer clock;
    clock.start();
    while (true) {
        const qint64 left = options_.upgradeTimeoutMs - clock.elapsed();
        if (left <= 0)
            return outcomeOf(RpcStatus::NoAnswer);
        Reply r;
        const RpcOutcome o = awaitReply(id, left, &r);
        if (!o.ok())
            return o;
        if (r.hasError())
            return boxError(r);
        const auto p = readUpgradeProgress(r);
        if (!p)
            continue;  // other texts are skipped
        if (progress)
            progress(p->hardId, p->code);
        if (p->code == 0)
            return outcomeOf(RpcStatus::BoxError, QStringLiteral("upgrade failed"));
        if (p->code == 2)
            return outcomeOf(RpcStatus::Ok);
    }
}

}  // namespace vx::extender

namespace vx::extender {

QString rpcFailureText(const RpcOutcome& outcome) {
    if (outcome.status == RpcStatus::BoxError && outcome.code >= 0)
        return rpcErrorText(outcome.code);
    if (!outcome.message.isEmpty())
        return outcome.message;
    return kmText("SActFail");
}

QString loginFailureText(const QString& kind, const QString& address, const LoginOutcome& login) {
    QString text = delphiFormat(kmText("sLoginDeviceFail"), {kind, address});
    // A refused prelogin is told on its own (reportPreLoginError); a refused login only here.
    if (login.step == LoginOutcome::LoginFailed && login.outcome.status == RpcStatus::BoxError)
        text += u'\n' + rpcFailureText(login.outcome);
    return text;
}

}  // namespace vx::extender
