#pragma once
// An emulated network power relay with eight switched ports on TCP. Frames are 8 bytes:
// "CST" <address> 00 <port> <command> AA, with the commands FB (read the address; the
// address byte of the request is 00), FA (read the port states), F0 (port on) and F1 (port
// off). A reply is 8 bytes: "CST" <address> <states> "OK" AA.
//
// Faults: silence (no reply), "ok" in lower case, short replies ("OK" alone), and a wrong
// address (frames for another address are not answered).

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <array>
#include <functional>

namespace vx::emulinks {
class TcpPort;
}

namespace vx::emu {

struct RelayFaults {
    bool silent = false;
    bool lowerCaseOk = false;
    bool shortReplies = false;
};

class RelayState {
public:
    quint8 address = 1;
    std::array<bool, 8> on{true, true, true, true, true, true, true, true};
    RelayFaults faults;

    // The reply to one frame; empty for no reply.
    QByteArray handle(const QByteArray& frame);
    quint8 stateByte() const;
};

class RelayEmulator : public QObject {
    Q_OBJECT
public:
    explicit RelayEmulator(QObject* parent = nullptr);
    ~RelayEmulator() override;

    bool start(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const;
    RelayState& state() { return state_; }
    // One line per frame received and reply sent.
    std::function<void(const QString&)> onLog;
    QStringList log;

private:
    RelayState state_;
    emulinks::TcpPort* tcp_ = nullptr;
    QHash<QObject*, QByteArray> buffers_;
};

}  // namespace vx::emu
