#pragma once
// Box exchanges of the window and its dialogs: a job is a chain of requests on the window's
// link (BoxLink), each step started by the completion of the one before; nothing waits. Its
// result is handed to the callback on the window's thread while the object that asked (a
// dialog) still exists and has not closed. While a job runs the pointer shows busy; jobs are
// kept per box: `busyWith()` holds for a box while a job talks to it, so a second command to
// that box is refused instead of waiting, and other boxes are asked at once. Closing or
// destroying the object that asked cancels its jobs; the destructor cancels all.

#include "extender/box_client.h"
#include "extender/extender_settings.h"
#include "foundation/ui/busy_cursor.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <list>
#include <memory>
#include <variant>

namespace vx::extender {

// What a job that logs in to a box hands back: the login, the outcome of its request and
// what it read.
template <class T = std::monostate>
struct BoxResult {
    LoginOutcome login;
    RpcOutcome rpc;
    T value{};
};

// A job's requests once logged in: they end by handing their outcome and value to `next`.
template <class T>
using AfterLogin = std::function<void(const CallPtr& call, const QString& token,
                                      std::function<void(const RpcOutcome&, const T&)> next)>;

// Whether a job logs out after its requests: never, always, or only when they succeeded.
enum class Logout { Never, Always, AfterSuccess };

// The options of a link for the settings' boxes.
ClientOptions linkOptions(const ExtenderSettings& settings, bool monitorLog);

class BoxJobs : public QObject {
    Q_OBJECT
public:
    explicit BoxJobs(ExtenderSettings settings, QObject* parent = nullptr);
    ~BoxJobs() override;

    const ExtenderSettings& settings() const { return settings_; }
    // The account jobs asked for from now on log in with.
    void setAccount(const QString& user, const QString& password) {
        settings_.boxUser = user;
        settings_.boxPassword = password;
    }
    // Options of the link (traffic to the communications monitor).
    ClientOptions clientOptions() const;
    // The link every job (and the window's status checks) talks to the boxes through.
    BoxLink& link() { return *link_; }

    bool busy() const { return running_ > 0; }
    int running() const { return running_; }
    // Whether a job talks to the box at `address` now.
    bool busyWith(const QString& address) const;

    // Starts `work` with a call of its own to the box at `address`; the work ends by handing
    // its result to `finish`, and `done` gets it (from the event loop) unless `context` has
    // gone, closed or the job was cancelled.
    template <class R>
    void run(QObject* context, const QString& address,
             std::function<void(const CallPtr&, std::function<void(R)>)> work,
             std::function<void(R)> done) {
        const std::shared_ptr<Job> job = start(context, address);
        work(job->call, [this, job, done = std::move(done)](R result) {
            QMetaObject::invokeMethod(
                this,
                [this, job, done, result = std::move(result)] {
                    if (end(*job) && job->context)
                        done(result);
                },
                Qt::QueuedConnection);
        });
    }

    // The usual job: a login to `address` with the account of the settings (`loginId`),
    // then `requests` with the session token, which hand on their outcome and what they
    // read; a logout (`logoutId`) as `logout` says; `done` gets the whole.
    template <class T>
    void runLoggedIn(QObject* context, const QString& address, int loginId, Logout logout,
                     int logoutId, AfterLogin<T> requests,
                     std::function<void(const BoxResult<T>&)> done) {
        const ExtenderSettings settings = settings_;
        run<BoxResult<T>>(
            context, address,
            [=](const CallPtr& c, std::function<void(BoxResult<T>)> finish) {
                loginBox(*c, settings, address, loginId, [=](const LoginOutcome& login) {
                    BoxResult<T> r;
                    r.login = login;
                    if (!login.ok())
                        return finish(r);
                    requests(c, login.token, [=](const RpcOutcome& o, const T& value) mutable {
                        r.rpc = o;
                        r.value = value;
                        if (logout == Logout::Never || (logout == Logout::AfterSuccess && !o.ok()))
                            return finish(r);
                        c->logout(login.token, logoutId,
                                  [finish, r](const RpcOutcome&) { finish(r); });
                    });
                });
            },
            std::move(done));
    }

    // The jobs of `context` end now; their results are dropped.
    void cancel(QObject* context);
    // Every job ends now; their results are dropped.
    void stopAll();

Q_SIGNALS:
    void busyChanged(bool busy);
    // The first job to a box started, or its last one ended.
    void boxBusyChanged(const QString& address, bool busy);

private:
    struct Job {
        CallPtr call;
        QString box;
        QPointer<QObject> context;
        bool ended = false;
    };
    std::shared_ptr<Job> start(QObject* context, const QString& address);
    // Ends a job once (false when it had ended): its call is cancelled, the busy state follows.
    bool end(Job& job);

    ExtenderSettings settings_;
    std::unique_ptr<BoxLink> link_;
    std::list<std::shared_ptr<Job>> jobs_;
    int running_ = 0;
    BusyCursor cursor_{Qt::BusyCursor};
};

// Logs in to a box with the account of the settings (prelogin and login with one id).
void loginBox(BoxCall& call, const ExtenderSettings& settings, const QString& address, int id,
              std::function<void(const LoginOutcome&)> done);

}  // namespace vx::extender
