#pragma once
// An emulated display wall on loopback: UDP on one or more addresses (all on one port),
// a TCP server, optionally a pseudo-terminal and the HTTP actions of a BARCO wall. Every frame
// received and every answer sent is logged as one line.

#include "emulator_links/stop_gate.h"
#include "panel_emulator/panel_wall.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QHttpServer;
class QTcpServer;
class QTcpSocket;
class QUdpSocket;

namespace vx::emu {

class PanelEmulator : public QObject {
    Q_OBJECT
public:
    struct Options {
        int rows = 2;
        int cols = 2;
        QList<QHostAddress> udpAddresses{QHostAddress(QStringLiteral("127.0.0.2"))};
        quint16 udpPort = 0;  // 0: the system chooses
        bool tcp = true;
        QHostAddress tcpAddress{QStringLiteral("127.0.0.1")};
        quint16 tcpPort = 0;
        // Takes one TCP connection at a time, as a serial-to-network box in front of panels
        // does: while a connection stands the port does not listen, so others are refused.
        bool oneTcpConnection = false;
        bool pty = false;
        // The BARCO wall's HTTP actions on tcpAddress: -1 none, 0 a port the system chooses.
        int httpPort = -1;
    };

    explicit PanelEmulator(Options options, QObject* parent = nullptr);
    ~PanelEmulator() override;

    bool start(QString* error);
    quint16 udpPort() const { return udpPort_; }
    quint16 tcpPort() const;
    QString ptyPath() const { return ptyPath_; }
    quint16 httpPort() const { return httpPort_; }
    // "panel-emulator ready udp=127.0.0.2:P,127.0.0.3:P tcp=127.0.0.1:P pty=/dev/pts/N
    // http=127.0.0.1:P"
    QString readyLine() const;

    PanelWall& wall() { return wall_; }
    const QStringList& log() const { return log_; }
    // Stopped, as the program under kill -STOP: frames that arrive are read only once it goes
    // on, then all of them in the order they came, each answered at once.
    void setStopped(bool stopped) { stopGate_.setStopped(stopped); }

Q_SIGNALS:
    void logged(const QString& line);

private:
    void onUdp(QUdpSocket* socket);
    void onTcpConnection();
    void onPty();
    void process(const QByteArray& frame, const QString& from,
                 const std::function<void(const QByteArray&)>& answer);
    void addLog(const QString& line);
    bool startHttp(QString* error);

    Options options_;
    PanelWall wall_;
    std::vector<std::unique_ptr<QUdpSocket>> udp_;
    quint16 udpPort_ = 0;
    std::unique_ptr<QTcpServer> tcp_;
    quint16 tcpPort_ = 0;     // the port listened on (kept while it does not listen)
    int tcpConnections_ = 0;  // standing, with oneTcpConnection
    std::unique_ptr<QHttpServer> http_;
    quint16 httpPort_ = 0;
    int ptyMaster_ = -1;
    int ptySlave_ = -1;
    QString ptyPath_;
    QByteArray ptyBuffer_;
    std::unique_ptr<QSocketNotifier> ptyNotifier_;
    QStringList log_;
    emulinks::StopGate stopGate_;
};

}  // namespace vx::emu
