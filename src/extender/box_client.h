#pragma once
// The console's client of one extender box exchange at a time, for worker threads: it binds
// its UDP socket once to the first free local port from the base up to 65535, sends one
// request and waits (in short slices, so a stop request ends it) for the reply. A reply is
// taken only from the box asked (its address and the box port) and only with the request's
// id; anything else (a late reply of an earlier request, another box, noise, a discovery
// answer, a datagram of fewer than 4 characters) is dropped and the wait goes on. Traffic
// goes to the communications monitor or the debug log, with passwords and hashes masked.
//
// Blocking by design: never use it on the window's thread (the window runs it in jobs).

#include "extender/box_protocol.h"
#include "extender/box_records.h"

#include <QString>
#include <QUdpSocket>
#include <atomic>
#include <functional>
#include <memory>

namespace vx::extender {

enum class RpcStatus {
    Ok,
    BoxError,  // the box answered with an "error" object
    NoAnswer,  // nothing acceptable within the wait
    BadReply,  // the reply had members of other types than the ones read
    NoSocket,  // no local port could be bound, or the send failed
    Stopped,   // the wait was ended by a stop request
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
    const std::atomic<bool>* stop = nullptr;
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

class BoxClient {
public:
    explicit BoxClient(ClientOptions options = {});
    ~BoxClient();
    BoxClient(const BoxClient&) = delete;
    BoxClient& operator=(const BoxClient&) = delete;

    // The box the next requests go to.
    void setBox(const QString& address) { host_ = address; }
    const QString& box() const { return host_; }
    // The local port bound (0 before the first request or when none was free).
    int localPort() const;

    // One exchange: the reply of this request, or why there is none.
    RpcOutcome exchange(const QString& method, const JsonMembers& params, const QString& token,
                        int id, Reply* reply);

    RpcOutcome getToken(const QString& appId, const QString& hardId, int id, QString* token);
    RpcOutcome preLogin(const QString& user, int id, PreLoginInfo* info);
    RpcOutcome login(const QString& user, const QString& passwordHash, const QString& preCode,
                     int id, LoginInfo* info);
    // prelogin, then login with the salted hash of the password.
    LoginOutcome loginWith(const QString& user, const QString& password, int preLoginId,
                           int loginId);
    RpcOutcome logout(const QString& token, int id);
    RpcOutcome factoryReset(const QString& token, int id);
    RpcOutcome getBusinessStatus(const QString& token, int id, BusinessStatus* status);
    RpcOutcome getGeneralConfig(const QString& token, int id, GeneralConfig* config);
    RpcOutcome getUserList(const QString& token, int id, QList<BoxUser>* users);
    RpcOutcome setGeneralConfig(const GeneralConfig& config, const QString& token, int id);
    RpcOutcome configBusiness(const BusinessInfo& info, const QString& token, int id);
    RpcOutcome setNetParam(const NetParam& param, const QString& token, int id);
    RpcOutcome cancelBusiness(const QString& token, int id);
    // Always sent with the id 3, as boxes expect it.
    RpcOutcome modifyUser(const QString& token, const QString& user, const QString& password,
                          const QString& oldUser, const QString& oldPassword, int level);

    struct UpgradeRequest {
        QString upgradeName, fileCrc;
        qint64 fileSize = 0;
        QString serverIp;
        int serverPort = 69;
        QString password, hardId, appId;
    };
    // Sends the upgrade request and reads progress answers ("return" 1 received, 2 fetched,
    // 0 failed) until 0 or 2 or the upgrade wait ends. Ok only when 2 arrived.
    RpcOutcome upgrade(const UpgradeRequest& request, int id,
                       const std::function<void(const QString& hardId, int code)>& progress);

    // Datagrams dropped since creation (not from the box, wrong id, noise).
    int droppedCount() const { return dropped_; }

private:
    bool ensureBound();
    bool send(const QByteArray& bytes);
    // Waits for the next acceptable datagram of request `id` until `deadline`.
    RpcOutcome awaitReply(int id, qint64 deadlineMs, Reply* reply);
    void flush();
    // The next datagram waiting on the socket (nothing when none); sender in `from`/`port`.
    bool receive(QByteArray* data, QHostAddress* from, int* port);
    void log(bool out, const QString& peer, const QByteArray& bytes);
    RpcOutcome setRequest(const QString& method, const JsonMembers& params, const QString& token,
                          int id, bool logError);

    ClientOptions options_;
    QString host_;
    // A plain datagram socket: blocking waits in a worker thread need no event loop.
    int fd_ = -1;
    int port_ = 0;
    bool bindTried_ = false;
    int dropped_ = 0;
};

// The first port from `base` to 65535 a UDP socket could bind on all IPv4 addresses, bound
// on `socket`; 0 when none is free.
int bindFirstFree(QUdpSocket& socket, int base);

}  // namespace vx::extender
