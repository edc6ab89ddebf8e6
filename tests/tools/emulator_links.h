#pragma once
// Test links to a controller emulator running in the same thread: raw frames out, frames
// (or raw datagrams / reads) back, with bounded waits that keep the event loop turning.

#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/frame_splitter.h"
#include "controller_emulator/reply_writer.h"

#include <QByteArray>
#include <QList>
#include <QSerialPort>
#include <QStringList>
#include <QTcpSocket>
#include <QUdpSocket>
#include <memory>

namespace vx::emu::test {

// The longest wait for an answer or for a started emulator program to end: only a fault
// takes it, and a program of the sanitizer build on a busy machine may need seconds to
// start and stop.
inline constexpr int kWaitMs = 10000;

// One transport to the emulator. Received bytes are kept as chunks (one per datagram or
// read) and as frames.
class Link {
public:
    virtual ~Link() = default;
    virtual void send(const QByteArray& bytes) = 0;

    // Waits until at least `count` frames have arrived; false on time-out.
    bool waitFrames(int count, int timeoutMs = kWaitMs);
    // Waits until at least `count` raw chunks have arrived; false on time-out.
    bool waitChunks(int count, int timeoutMs = kWaitMs);
    // Sends a frame and collects reply lines (brackets removed) up to the closing line
    // "<WORD>,OK" or "ERR"; what came before the time-out otherwise.
    QStringList exchange(const QByteArray& frame, int timeoutMs = kWaitMs);
    // Frames received and not yet taken.
    QList<QByteArray> takeFrames();
    // Raw chunks received so far (datagrams or reads).
    QList<QByteArray> chunks() const { return chunks_; }
    void clear();
    // Keeps the event loop turning for a while (to see that nothing arrives).
    static void idle(int ms);

protected:
    // A standalone chunk (a datagram) never completes a frame begun by an earlier one.
    void received(const QByteArray& bytes, bool standalone = false);

private:
    FrameSplitter splitter_;
    QList<QByteArray> frames_;
    QList<QByteArray> chunks_;
};

class UdpLink : public Link {
public:
    explicit UdpLink(quint16 port);
    void send(const QByteArray& bytes) override;
    quint16 localPort() const { return socket_.localPort(); }

private:
    QUdpSocket socket_;
    quint16 port_;
};

class TcpLink : public Link {
public:
    explicit TcpLink(quint16 port);
    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray& bytes) override;

private:
    QTcpSocket socket_;
};

class SerialLink : public Link {
public:
    explicit SerialLink(const QString& path);
    bool isOpen() const { return port_.isOpen(); }
    QString error() const { return port_.errorString(); }
    void send(const QByteArray& bytes) override;

private:
    QSerialPort port_;
};

// An emulator on 127.0.0.1 with free ports for UDP, TCP and the forward port, and a
// pseudo-terminal.
struct RunningEmulator {
    explicit RunningEmulator(ControllerState state);
    std::unique_ptr<ControllerEmulator> emulator;
    QString error;
    bool started = false;
};

ControllerState testState();

}  // namespace vx::emu::test
