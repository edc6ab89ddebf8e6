#pragma once
// Box exchanges of the window and its dialogs run here, off the window's thread: a job is a
// blocking function run on a small pool; its result comes back to the window's thread and is
// handed to the callback while the object that asked (a dialog) still exists. While a job
// runs the pointer shows busy and `busy()` holds, so the window refuses a second command
// instead of waiting. The destructor ends the waits of running jobs and waits for them.

#include "extender/box_client.h"
#include "extender/extender_settings.h"
#include "foundation/ui/busy_cursor.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>

namespace vx::extender {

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
    // Options of a client for a job (traffic to the communications monitor).
    ClientOptions clientOptions() const;

    bool busy() const { return running_ > 0; }
    int running() const { return running_; }

    // Runs `work` off this thread; `done` gets its result on this thread unless `context`
    // has gone in between.
    template <class R>
    void run(QObject* context, std::function<R(BoxClient&)> work, std::function<void(R)> done) {
        ++running_;
        if (running_ == 1) {
            cursor_.show(true);
            Q_EMIT busyChanged(true);
        }
        QPointer<QObject> guard(context);
        auto stop = stop_;
        const ClientOptions options = clientOptions();
        pool_.start([this, guard, stop, options, work = std::move(work), done = std::move(done)] {
            ClientOptions o = options;
            o.stop = stop.get();
            BoxClient client(o);
            R result = work(client);
            QMetaObject::invokeMethod(
                this,
                [this, guard, stop, done, result] {
                    finished();
                    if (!stop->load() && guard)
                        done(result);
                },
                Qt::QueuedConnection);
        });
    }

    // Ends the waits of running jobs; their results are dropped.
    void stopAll();

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    void finished();

    ExtenderSettings settings_;
    QThreadPool pool_;
    std::shared_ptr<std::atomic<bool>> stop_;
    int running_ = 0;
    BusyCursor cursor_{Qt::BusyCursor};
};

// Logs in to a box with the account of the settings (prelogin and login with one id).
LoginOutcome loginBox(BoxClient& client, const ExtenderSettings& settings, const QString& address,
                      int id);

}  // namespace vx::extender
