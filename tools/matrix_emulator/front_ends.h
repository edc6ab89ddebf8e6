#pragma once
// The matrix emulator's transports: a UDP port (one frame sequence per datagram, answers
// to the sender), a TCP server (a framer per connection) and a pseudo-terminal (the
// emulator keeps the master side; a serial port opens the slave path).

#include "emulator_links/emulator_links.h"
#include "matrix_emulator/matrix_emulator_core.h"

#include <QHostAddress>
#include <QObject>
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
    bool bind(const QHostAddress& address, quint16 port, QString* error) {
        return port_.bind(address, port, error);
    }
    quint16 port() const { return port_.port(); }

private:
    void read(const QByteArray& data, const QHostAddress& from, quint16 fromPort);
    MatrixEmulatorCore& core_;
    emulinks::UdpPort port_;
};

class TcpFrontEnd : public QObject {
    Q_OBJECT
public:
    explicit TcpFrontEnd(MatrixEmulatorCore& core, QObject* parent = nullptr);
    bool listen(const QHostAddress& address, quint16 port, QString* error) {
        return port_.listen(address, port, error);
    }
    quint16 port() const { return port_.port(); }

private:
    struct Connection {
        Framer framer;
        QString via;
    };
    MatrixEmulatorCore& core_;
    emulinks::TcpPort port_;
    std::map<QTcpSocket*, std::unique_ptr<Connection>> connections_;
};

class PtyFrontEnd : public QObject {
    Q_OBJECT
public:
    explicit PtyFrontEnd(MatrixEmulatorCore& core, QObject* parent = nullptr);
    bool open(QString* error) { return port_.open(error); }
    QString slavePath() const { return port_.slavePath(); }

private:
    MatrixEmulatorCore& core_;
    Framer framer_;
    emulinks::PtyPort port_;
};

}  // namespace vx::matrixemu
