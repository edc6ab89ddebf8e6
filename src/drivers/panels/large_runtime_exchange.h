#pragma once
// Inside the display-wall runtime: the state of the one command on the wall's link.

#include "drivers/panels/large_runtime.h"

#include <QPointer>
#include <QTcpSocket>

#include <optional>

namespace vx {

// The command on the link: its targets (the wall's address, then every cell's own), served
// one after the other, and what the one being served waits for.
struct LargeRuntime::Exchange {
    enum class Via { Udp, Tcp, Device };
    struct Target {
        Via via = Via::Device;
        QString host;
        int port = 0;
    };

    PanelCommand command;
    std::vector<Target> targets;
    size_t next = 0;
    bool result = false;
    bool unconfirmed = false;  // a target went out and got no answer in time
    QByteArray reply;
    int holdMs = 0;
    std::function<void(PanelSendResult)> done;

    // The target being served: its connections and timers live in `context`.
    QPointer<QObject> context;
    bool waitingUdp = false;
    QString peer;  // "address:port" of the target, for the monitor
    QTcpSocket* socket = nullptr;
    bool tcpWritten = false;
    // The connect being made (counted from 1 for the target) and whether it is the second,
    // made once the console's other connections to the peer closed (see retryRefusedTcp).
    int tcpAttempt = 0;
    bool tcpRetried = false;
    bool collecting = false;
    QByteArray collected;
    qint64 deadlineMs = 0;
    qint64 lastChunkMs = 0;
    bool lineReplies = true;
    // An answer that names no panel, come while the target waited and commands to the link
    // were owed: an owed one's when another answer follows, else the target's own (told when
    // its wait ends; see answerOfAnother).
    std::optional<QByteArray> heldAnswer;
};

}  // namespace vx
