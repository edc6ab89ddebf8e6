#pragma once
// The transports of the device emulators, without any protocol: a pseudo-terminal (the
// emulator keeps the master side; a serial port opens the slave path), a TCP server that
// reports each connection's bytes, and a UDP port that reports each datagram. The emulators
// cut frames and answer; these classes only move bytes.

#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QUdpSocket>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

namespace vx::emulinks {

// A raw pseudo-terminal: the master side does not block, both ends close on exec, and a
// serial port opens the slave path. Nothing when none could be had (errno says why).
struct RawPty {
    int master = -1;
    int slave = -1;
    QString slavePath;
};
std::optional<RawPty> openRawPty();

class PtyPort : public QObject {
    Q_OBJECT
public:
    explicit PtyPort(QObject* parent = nullptr);
    ~PtyPort() override;

    // Opens a raw pseudo-terminal; false (error set) when none could be had.
    bool open(QString* error);
    QString slavePath() const { return slavePath_; }
    // Writes all bytes to the master side (bounded retries while it is full).
    void write(const QByteArray& bytes);
    // Bytes that arrived from the slave side.
    std::function<void(const QByteArray&)> received;

private:
    void readMaster();
    void close();

    int master_ = -1;
    int slave_ = -1;  // kept open so the master never sees a hang-up between clients
    QString slavePath_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

class TcpPort : public QObject {
    Q_OBJECT
public:
    explicit TcpPort(QObject* parent = nullptr);

    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return server_.serverPort(); }

    // A new connection (a child of this port), its peer as "address:port".
    std::function<void(QTcpSocket*, const QString& peer)> connected;
    // Bytes read from a connection.
    std::function<void(QTcpSocket*, const QByteArray&)> received;
    // The connection closed; the socket is deleted later.
    std::function<void(QTcpSocket*)> closed;

private:
    void accept();
    QTcpServer server_;
};

class UdpPort : public QObject {
    Q_OBJECT
public:
    explicit UdpPort(QObject* parent = nullptr);

    bool bind(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return socket_.localPort(); }
    QUdpSocket& socket() { return socket_; }
    void send(const QByteArray& bytes, const QHostAddress& to, quint16 port);
    // A datagram and where it came from.
    std::function<void(const QByteArray&, const QHostAddress&, quint16)> received;

private:
    void readPending();
    QUdpSocket socket_;
};

}  // namespace vx::emulinks
