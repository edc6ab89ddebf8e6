#pragma once
// The console's client of the extender boxes. A BoxLink is one UDP socket on the thread that
// owns the link (its replies arrive by readyRead): it binds once, at the first request, to the
// first free local port from the base up to 65535. Every request is queued with its id, a
// deadline and a completion. Requests to one box go one after another (a login's prelogin and
// login as one turn: a box keeps one pre-login code per user, so nothing else may come
// between them); different boxes are asked at the same time. A reply is taken only from the
// box asked (its address and the box port) and only with the request's id; anything else (a
// late reply of an earlier request, another box, noise, a discovery answer, a datagram of
// fewer than 4 characters) is dropped. Traffic goes to the communications monitor or the
// debug log, with passwords, hashes and session tokens masked.
//
// Nothing here waits: a completion runs from the event loop, never inside the call that
// queued the request. A BoxCall is one caller's sequence of requests (a dialog's read, a
// status check of one box): cancelling it ends its request under way and no completion of it
// runs any more.

#include "extender/box_protocol.h"
#include "extender/box_records.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUdpSocket>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTimer;

namespace vx::extender {

enum class RpcStatus {
    Ok,
    BoxError,  // the box answered with an "error" object
    NoAnswer,  // nothing acceptable before the deadline
    BadReply,  // the reply had members of other types than the ones read
    NoSocket,  // no local port could be bound, or the send failed
};

struct RpcOutcome {
    RpcStatus status = RpcStatus::NoAnswer;
    int code = -1;    // the box's error code
    QString message;  // the box's error message, or why it failed
    bool ok() const { return status == RpcStatus::Ok; }
};

struct ClientOptions {
    int boxPort = kBoxPort;
    int localPortBase = kLocalPortBase;
    int replyTimeoutMs = 5000;
    int upgradeTimeoutMs = 10000;
    bool monitorLog = true;  // false: traffic goes to the debug log
};

// The outcome of a login: the token on success; which step failed otherwise.
struct LoginOutcome {
    enum Step { Done, PreLoginFailed, LoginFailed } step = PreLoginFailed;
    QString token;
    RpcOutcome outcome;
    bool ok() const { return step == Done; }
};

// The reason a request failed, for the operator: the box's error by its code, else the
// message, else "操作失败".
QString rpcFailureText(const RpcOutcome& outcome);
// "登录%s失败（地址 %s）。" for a login that failed; when the box refused the login itself (a wrong
// password, an unknown user), its reason follows on the next line.
QString loginFailureText(const QString& kind, const QString& address, const LoginOutcome& login);

class BoxCall;
using CallPtr = std::shared_ptr<BoxCall>;

class BoxLink : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString box;
        QString method;  // for the log
        QByteArray bytes;
        int id = 0;
        int timeoutMs = 0;  // 0: the reply wait of the options
        bool monitorLog = true;  // false: its traffic goes to the debug log
        // A request answered more than once (an upgrade's progress): every reply goes here
        // first; true ends the request with that reply.
        std::function<bool(const Reply&)> progress;
    };
    // One step of a turn: the outcome of its request (Ok with the reply, or why none came).
    // A next request returned is sent at once, in the same turn of the box.
    using Step = std::function<std::optional<Request>(const RpcOutcome&, const Reply&)>;

    explicit BoxLink(ClientOptions options = {}, QObject* parent = nullptr);
    // Requests still queued end without their completions.
    ~BoxLink() override;

    const ClientOptions& options() const { return options_; }
    // The request with its method, params and token as the boxes read them.
    Request request(const QString& box, const QString& method, const JsonMembers& params,
                    const QString& token, int id) const;
    // Queues a turn; its steps run on this link's thread. The ticket cancels it.
    quint64 send(Request request, Step step);
    // The turn ends without running its step again (nothing when it has ended).
    void cancel(quint64 ticket);
    // A sequence of requests to `box` for one caller.
    std::shared_ptr<BoxCall> call(const QString& box = {});

    // The local port bound (0 before the first request or when none was free).
    int localPort() const { return port_; }
    // Datagrams dropped since creation (not from a box asked, wrong id, noise).
    int droppedCount() const { return dropped_; }
    // Turns queued or under way.
    int pendingCount() const;

private:
    struct Turn {
        quint64 ticket = 0;
        Request request;
        Step step;
    };
    struct BoxQueue {
        std::deque<Turn> turns;
        bool sent = false;  // the head's request went out and waits for its reply
        QTimer* deadline = nullptr;
    };
    bool ensureBound();
    BoxQueue& queueOf(const QString& box);
    // Sends the head request of `box` (its step gets NoSocket when it cannot go out).
    void startHead(const QString& box);
    // The head request of `box` ended: its step decides whether the turn goes on.
    void finishHead(const QString& box, const RpcOutcome& outcome, const Reply& reply);
    void onReadable();
    void take(const QByteArray& data, const QHostAddress& from, int port);
    void log(bool out, const QString& peer, const QByteArray& bytes, bool monitor);

    ClientOptions options_;
    QUdpSocket socket_{this};  // a child: found by its type (tests)
    int port_ = 0;
    bool bindTried_ = false;
    int dropped_ = 0;
    quint64 nextTicket_ = 0;
    std::map<QString, BoxQueue> boxes_;  // by the box's address
};

// One caller's requests to a box, one at a time; every completion gets the outcome and what
// was read. After cancel() no completion runs.
class BoxCall : public std::enable_shared_from_this<BoxCall> {
public:
    BoxCall(BoxLink* link, QString box) : link_(link), box_(std::move(box)) {}

    void setBox(const QString& address) { box_ = address; }
    const QString& box() const { return box_; }
    BoxLink* link() const { return link_; }
    // Where this call's traffic is shown (the link's choice unless set).
    void setMonitorLog(bool monitor) { monitorLog_ = monitor; }
    // Ends the request under way; no completion of this call runs any more.
    void cancel();
    bool cancelled() const { return cancelled_; }

    using Done = std::function<void(const RpcOutcome&)>;
    template <class T>
    using Read = std::function<void(const RpcOutcome&, const T&)>;

    void getToken(const QString& appId, const QString& hardId, int id, Read<QString> done);
    // prelogin, then login with the salted hash of the password, as one turn of the box.
    void loginWith(const QString& user, const QString& password, int preLoginId, int loginId,
                   std::function<void(const LoginOutcome&)> done);
    void logout(const QString& token, int id, Done done = {});
    void factoryReset(const QString& token, int id, Done done);
    void getBusinessStatus(const QString& token, int id, Read<BusinessStatus> done);
    void getGeneralConfig(const QString& token, int id, Read<GeneralConfig> done);
    void getUserList(const QString& token, int id, Read<QList<BoxUser>> done);
    void setGeneralConfig(const GeneralConfig& config, const QString& token, int id, Done done);
    void configBusiness(const BusinessInfo& info, const QString& token, int id, Done done);
    void setNetParam(const NetParam& param, const QString& token, int id, Done done);
    void cancelBusiness(const QString& token, int id, Done done);
    // Always sent with the id 3, as boxes expect it.
    void modifyUser(const QString& token, const QString& user, const QString& password,
                    const QString& oldUser, const QString& oldPassword, int level, Done done);

    struct UpgradeRequest {
        QString upgradeName, fileCrc;
        qint64 fileSize = 0;
        QString serverIp;
        int serverPort = 69;
        QString password, hardId, appId;
    };
    // Sends the upgrade request and reads progress answers ("return" 1 received, 2 fetched,
    // 0 failed) until 0 or 2 or the upgrade wait ends. Ok only when 2 arrived.
    void upgrade(const UpgradeRequest& request, int id,
                 std::function<void(const QString& hardId, int code)> progress, Done done);

    // One request whose reply `read` interprets (on Ok only); `done` gets the result.
    void exchange(BoxLink::Request request, std::function<RpcOutcome(const Reply&)> read,
                  Done done);

private:
    QPointer<BoxLink> link_;
    QString box_;
    quint64 ticket_ = 0;
    bool cancelled_ = false;
    std::optional<bool> monitorLog_;
};

// The first port from `base` to 65535 a UDP socket could bind on all IPv4 addresses, bound
// on `socket`; 0 when none is free.
int bindFirstFree(QUdpSocket& socket, int base);

}  // namespace vx::extender
