#pragma once
// One recorded frame of the communications monitor.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace vx {

struct MonitorRecord {
    QString kindText;  // direction and device: "->控制器", "<-Net", "Com" ...
    QString portText;  // the peer ("192.168.1.10:5000") or the operation's name
    QDateTime time;    // when it was recorded
    QByteArray data;   // a copy of the recorded bytes
};

}  // namespace vx
