/*
 * Queues log records from any thread and emits them on the thread the channel lives on.
 * addAlarmLog appends under the mutex and posts a queued deliver call; deliver takes a batch from
 * the front and emits it after releasing the lock. posted_ changes together with the queue, so a
 * non-empty queue has one deliver call pending.
 */
#include "foundation/plugins/alarm_log.h"

#include "foundation/delphi/format_text.h"
#include "foundation/lang/text_table.h"
#include "foundation/monitor/secret_masking.h"

#include <QCoreApplication>
#include <algorithm>
#include <utility>
#include <vector>

namespace vx {

void AlarmLogChannel::addAlarmLog(const QString& source, const QString& category,
                                  const QDateTime& time, const QString& text) {
    // Masking sees the whole text before the cut, so a secret that straddles the length limit is
    // not handed to it in half.
    LogInfoRec rec{source.left(kMaxRecordChars), category.left(kMaxRecordChars),
                   maskSecrets(text).left(kMaxRecordChars),
                   time.isValid() ? time : QDateTime::currentDateTime()};
    QMutexLocker lock(&mutex_);
    // The new record is dropped, not the oldest. A full queue already has its deliver call
    // pending, so nothing needs posting here.
    if (int(waiting_.size()) >= kMaxWaitingRecords) {
        ++left_;
        return;
    }
    waiting_.push_back(std::move(rec));
    if (!posted_) {
        posted_ = true;
        QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
    }
}

int AlarmLogChannel::waitingRecords() const {
    QMutexLocker lock(&mutex_);
    return int(waiting_.size());
}

namespace {

// The source and category of plug-in log lines and the channel's own record, in the current
// language (the alarm texts carry the first three names too).
constexpr TranslatedText kPluginLogTexts[] = {
    {"sAlarm_Device", u"IPC设备", "IP camera"},
    {"sAlarm_Log", u"日志", "Log"},
    {"sAlarm_Application", u"应用主程序", "Console"},
    {"sAlarm_LogLeftOut", u"报警列表来不及显示，略去了 %d 条记录",
     "The alarm list could not keep up; %d records were left out"},
};
std::once_flag gPluginLogTextsRegistered;

QString pluginLogText(const char* name) {
    return tableText(kPluginLogTexts, gPluginLogTextsRegistered, name);
}

}  // namespace

void AlarmLogChannel::addPluginLog(const QString& text) {
    addAlarmLog(pluginLogText("sAlarm_Device"), pluginLogText("sAlarm_Log"), QDateTime(), text);
}

void AlarmLogChannel::addConsoleLog(const QString& text) {
    addAlarmLog(pluginLogText("sAlarm_Application"), pluginLogText("sAlarm_Log"), QDateTime(),
                text);
}

void AlarmLogChannel::deliver() {
    std::vector<LogInfoRec> batch;
    int left = 0;
    {
        QMutexLocker lock(&mutex_);
        // With 450 records waiting, three turns take 200, 200 and 50.
        const std::size_t n = std::min<std::size_t>(waiting_.size(), kRecordsPerTurn);
        batch.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            batch.push_back(std::move(waiting_.front()));
            waiting_.pop_front();
        }
        // posted_ is cleared under the same lock that saw the queue empty, so a record added right
        // afterwards posts a new call.
        if (waiting_.empty()) {
            left = std::exchange(left_, 0);
            posted_ = false;
        } else {
            // The rest in a later turn, after what the window has to do meanwhile.
            QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
        }
    }
    // mutex_ is not recursive: a directly connected receiver that adds a record would deadlock if
    // the lock were still held.
    for (const LogInfoRec& rec : batch)
        Q_EMIT recordPosted(rec);
    // The note skips the queue, so it cannot be left out itself.
    if (left > 0) {
        LogInfoRec note;
        note.source = pluginLogText("sAlarm_Application");
        note.type = pluginLogText("sAlarm_Log");
        note.content = delphiFormat(pluginLogText("sAlarm_LogLeftOut"), {left});
        note.time = QDateTime::currentDateTime();
        Q_EMIT recordPosted(note);
    }
}

AlarmLogChannel& alarmLogChannel() {
    static AlarmLogChannel* channel = [] {
        qRegisterMetaType<LogInfoRec>();
        pluginLogText("sAlarm_Log");  // registers the texts on the first caller's thread
        auto* c = new AlarmLogChannel;
        // Without the move, deliver would run on the first caller's thread, or not at all if that
        // thread has no event loop.
        if (auto* app = QCoreApplication::instance())
            c->moveToThread(app->thread());
        return c;
    }();
    return *channel;
}

}  // namespace vx
