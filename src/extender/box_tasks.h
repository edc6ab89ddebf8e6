#pragma once
// Work that touches many boxes at once runs on a thread pool (up to 50 threads): the
// periodic check of every listed box and the multi-box link and cancel commands. Each task
// logs in to one box with the account of the settings through a client of its own, does one
// thing, logs out and reports through queued signals of the pool object (on its thread).
// Stopping the pool ends the waits of running tasks; their reports are dropped.

#include "extender/box_client.h"
#include "extender/box_records.h"
#include "extender/extender_settings.h"

#include <QObject>
#include <QThreadPool>
#include <atomic>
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

// Runs one task with a client of its own (blocking; a worker thread's business).
BoxTaskResult runBoxTask(const BoxTaskData& task, const ExtenderSettings& settings,
                         const std::atomic<bool>* stop);

class BoxTaskPool : public QObject {
    Q_OBJECT
public:
    explicit BoxTaskPool(ExtenderSettings settings, QObject* parent = nullptr);
    // Stops and waits for the running tasks.
    ~BoxTaskPool() override;

    void add(const BoxTaskData& task);
    // The account tasks added from now on log in with.
    void setAccount(const QString& user, const QString& password) {
        settings_.boxUser = user;
        settings_.boxPassword = password;
    }
    // Running tasks end their waits; nothing more is reported.
    void stop();
    int activeCount() const { return pool_.activeThreadCount(); }
    bool waitForDone(int ms) { return pool_.waitForDone(ms); }

Q_SIGNALS:
    void boxStatus(const vx::extender::BoxStatusReport& report);
    void boxOffline(const vx::extender::OfflineBox& box);
    void taskDone(int kind);
    void actionDone(const QString& txIp, bool ok, const QString& text);

private:
    void deliver(const BoxTaskResult& result);

    ExtenderSettings settings_;
    QThreadPool pool_;
    std::shared_ptr<std::atomic<bool>> stop_;
};

}  // namespace vx::extender
