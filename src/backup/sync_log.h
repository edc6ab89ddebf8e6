#pragma once
// How many lines about one peer a sync service's log takes: at most `perMinute` in a minute.
// Beyond them one line says the peer's lines are left out for the rest of the minute, and the
// next line about the peer after that minute first tells how many were left out. A success
// (a package handed out) is never left out. Not thread-safe: each service keeps one under its
// own lock or on its own thread.

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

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

}  // namespace vx::backup
