#pragma once
// Discovery of the extender boxes: a discovery request sent to every broadcast address at
// start and then every interval, from one UDP socket bound to the first free local port of
// the console's range. Every answer that describes a box becomes boxFound. A cycle ends when
// its answer window has passed, answered or not, so nothing waits for a cycle forever.
//
// The broadcast addresses are given (settings, tests); an empty list means every adapter's
// directed broadcast address (adapters that can broadcast, loopback excepted).

#include "extender/box_records.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>

namespace vx::extender {

// The directed broadcast address of every IPv4 adapter that is up, can broadcast and is not
// the loopback adapter; each address once.
QStringList adapterBroadcastAddresses();

class BoxDiscovery : public QObject {
    Q_OBJECT
public:
    struct Options {
        int boxPort = 64999;
        int localPortBase = 65001;
        QStringList broadcastAddresses;  // empty: adapterBroadcastAddresses()
        int intervalMs = 30000;
        int answerWindowMs = 5000;
    };

    explicit BoxDiscovery(Options options, QObject* parent = nullptr);

    // Binds the socket and runs the first cycle at once; false (errorText) when no local port
    // of the range is free.
    bool start();
    void stop();
    // Runs a cycle now (the interval starts again).
    void runCycle();

    int localPort() const { return socket_.localPort(); }
    QString errorText() const { return error_; }
    // Where the last cycle sent its request.
    const QStringList& targets() const { return targets_; }
    bool cycleOpen() const { return windowTimer_.isActive(); }

Q_SIGNALS:
    void cycleStarted();
    void boxFound(const vx::extender::BoxRecord& box);
    // The answer window of a cycle passed; answered: at least one box answered in it.
    void cycleEnded(bool answered);

private:
    void onReadable();

    Options options_;
    QUdpSocket socket_;
    QTimer intervalTimer_;
    QTimer windowTimer_;
    QStringList targets_;
    QString error_;
    bool answered_ = false;
};

}  // namespace vx::extender
