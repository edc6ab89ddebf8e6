#pragma once
// Work that touches many boxes at once: the periodic check of every listed box and the
// multi-box link and cancel commands. Each task is a chain of requests of its own (a BoxCall)
// on the pool's link: it logs in to one box with the account of the settings, does one
// thing, logs out and reports through the signals of the pool object. All boxes are asked at
// the same time; nothing waits. Stopping the pool cancels the running tasks; their reports
// are dropped.

#include "extender/box_client.h"
#include "extender/box_records.h"
#include "extender/extender_settings.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <list>
#include <memory>

namespace vx::extender {

enum class TaskKind { RxOnline = 2, TxStatus = 3, Link = 4, Cancel = 5 };

struct BoxTaskData {
    QString deviceId;
    int deviceType = 0;
    QString displayName;
    QString rxIp, rxUdpPort, txIp, rxPassword, rxUserName;
    TaskKind kind = TaskKind::RxOnline;
    int idx = -1, seq = 0;
    QString mac;
    QString txMac;  // link tasks: the TX row the link is shown on at once
    // "Idx=...;DisplayName=..." for the log; the RX password masked.
    QString infoText() const;
};

// What one task reports.
struct BoxTaskResult {
    QString host;
    std::optional<OfflineBox> offline;
    std::optional<BoxStatusReport> status;
    int doneKind = 0;  // 1 a TX status query, 2 an RX check ended (0: nothing to count)
    // Link and cancel tasks: whether the box did it, and the text for the operator.
    std::optional<bool> actionOk;
    QString actionText;
    QStringList logLines;
};

// Runs one task through `call`; `done` gets its result (not when the call is cancelled).
void runBoxTask(const std::shared_ptr<BoxCall>& call, const BoxTaskData& task,
                const ExtenderSettings& settings, std::function<void(const BoxTaskResult&)> done);

class BoxTaskPool : public QObject {
    Q_OBJECT
public:
    // The tasks talk through `link` (shared with the window's commands, so that two logins to
    // one box never cross) or, without one, through a link of the pool's own.
    explicit BoxTaskPool(ExtenderSettings settings, QObject* parent = nullptr,
                         BoxLink* link = nullptr);
    // Stops the running tasks.
    ~BoxTaskPool() override;

    void add(const BoxTaskData& task);
    // The account tasks added from now on log in with.
    void setAccount(const QString& user, const QString& password) {
        settings_.boxUser = user;
        settings_.boxPassword = password;
    }
    // Running tasks end; nothing more is reported, and no task starts any more.
    void stop();
    int activeCount() const { return int(calls_.size()); }

Q_SIGNALS:
    void boxStatus(const vx::extender::BoxStatusReport& report);
    void boxOffline(const vx::extender::OfflineBox& box);
    void taskDone(int kind);
    void actionDone(const QString& txIp, bool ok, const QString& text);

private:
    void deliver(const BoxTaskResult& result);

    ExtenderSettings settings_;
    std::unique_ptr<BoxLink> ownLink_;
    QPointer<BoxLink> link_;
    std::list<std::shared_ptr<BoxCall>> calls_;  // the running tasks
    bool stopped_ = false;
};

}  // namespace vx::extender
