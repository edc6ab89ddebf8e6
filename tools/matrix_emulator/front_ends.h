#pragma once
// The matrix emulator's transports: a UDP port (one frame sequence per datagram, answers
// to the sender), a TCP server (a framer per connection) and a pseudo-terminal (the
// emulator keeps the master side; a serial port opens the slave path).

#include "matrix_emulator/matrix_emulator_core.h"

#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QUdpSocket>
#include <functional>
#include <map>
#include <memory>

class QTcpSocket;

namespace vx::matrixemu {

// Runs the frames of some bytes through the core and writes the answers, with the core's
// delay and split faults.
void answerBytes(MatrixEmulatorCore& core, Framer& framer, const QByteArray& bytes,
                 const QString& via, const std::function<void(const QByteArray&)>& write,
                 QObject* context);

class UdpFrontEnd : public QObject {
    Q_OBJECT
public:
    explicit UdpFrontEnd(MatrixEmulatorCore& core, QObject* parent = nullptr);
    bool bind(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return socket_.localPort(); }

private:
    void readPending();
    MatrixEmulatorCore& core_;
    QUdpSocket socket_;
};

class TcpFrontEnd : public QObject {
    Q_OBJECT
public:
    explicit TcpFrontEnd(MatrixEmulatorCore& core, QObject* parent = nullptr);
    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return server_.serverPort(); }

private:
    void accept();
    MatrixEmulatorCore& core_;
    QTcpServer server_;
    std::map<QTcpSocket*, std::unique_ptr<Framer>> framers_;
};

class PtyFrontEnd : public QObject {
    Q_OBJECT
public:
    explicit PtyFrontEnd(MatrixEmulatorCore& core, QObject* parent = nullptr);
    ~PtyFrontEnd() override;
    bool open(QString* error);
    QString slavePath() const { return slavePath_; }

private:
    void readMaster();
    void writeMaster(const QByteArray& bytes);
    MatrixEmulatorCore& core_;
    Framer framer_;
    int master_ = -1;
    int slave_ = -1;  // kept open so the master never sees a hang-up between clients
    QString slavePath_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vx::matrixemu
