#pragma once
// How many lines about one peer a sync service's log takes: at most `perMinute` in a minute.
// Beyond them one line says the peer's lines are left out for the rest of the minute, and the
// next line about the peer after that minute first tells how many were left out. A success
// (a package handed out) is never left out. Not thread-safe: each service keeps one under its
// own lock or on its own thread.

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>

namespace vx::backup {

class PeerLogAllowance {
public:
    explicit PeerLogAllowance(int perMinute = 32) : perMinute_(perMinute) {}

    struct Decision {
        int leftOut = 0;     // lines left out in the peer's last minute, to tell first (0: none)
        bool mute = false;   // tell that the peer's lines are left out from now on
        bool write = false;  // write the line
    };
    // For a line about `peer`; `always`: a line that is written whatever the count (and not
    // counted).
    Decision admit(const QString& peer, bool always);
    // The peers whose left-out lines were not told yet, with their counts; forgets them.
    QList<QPair<QString, int>> takeLeftOut();

private:
    struct Count {
        QElapsedTimer window;
        int lines = 0;
        int leftOut = 0;
        bool muted = false;  // the mute was told this minute
    };
    int perMinute_;
    QHash<QString, Count> counts_;
};

// The log lines of a sync service on their way from the service's threads to the window's:
// the window takes them a batch at a time (kSyncLogBatchMs apart), at most `perBatch` lines
// a batch and one line for how many were left out, so a flood of callers from any number of
// addresses costs the window's thread little. A success (`always`) is never left out. Safe
// to use from any thread.
inline constexpr int kSyncLogBatchMs = 100;

class SyncLogQueue {
public:
    struct Line {
        const char* name = nullptr;  // the text's name; looked up on the window's thread
        QStringList args;
        QDateTime when;
    };
    explicit SyncLogQueue(int perBatch = 32) : perBatch_(perBatch) {}
    void setPerBatch(int perBatch) {
        QMutexLocker lock(&mutex_);
        perBatch_ = perBatch;
    }

    // True when the window is to be asked to take the lines (none were waiting).
    bool add(Line line, bool always);
    struct Batch {
        QList<Line> lines;
        int leftOut = 0;
    };
    Batch take();
    // Takes the lines and hands each to `write` in the current language, then the count of
    // those left out (on the window's thread).
    void deliver(const std::function<void(const QString& text, const QDateTime& when)>& write);

private:
    QMutex mutex_;
    int perBatch_;
    QList<Line> lines_;
    int counted_ = 0;  // lines_ that count against perBatch_
    int leftOut_ = 0;
    bool asked_ = false;
};

}  // namespace vx::backup
