#pragma once
// A matrix switcher for rehearsals and tests: a routing table (the input on each output),
// scenes, a log-in state, fault switches and a log line for every frame received and sent.
// It speaks the maker's basic text protocol ("in,out,addr,D,V"), the binary TRICOLOR HEX
// frames (96 ... with their check byte), the bracketed protocol ("<in,out,V>", handshake
// "<F>" and routing query "<out,O>"), the Panasonic log-in protocol (STX "CMD:..." ETX) and
// the keys of a key-controlled matrix's keypad ("*8aaK0,kk,v" CR) and the decoder commands of
// an encoder/decoder system ("#@D2#SRC_SEL E1" NUL; decoders D1.., encoders E1..).
// Transports feed it bytes through a Framer of their own (one per connection).

#include "emulator_links/stop_gate.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <functional>

namespace vx::matrixemu {

// Cuts frames out of a byte stream by their first byte: "<" up to ">", STX up to ETX,
// 96 by its length byte, "*" up to CR, "#" up to NUL, a digit up to the closing letter of
// the basic protocol.
class Framer {
public:
    struct Result {
        QByteArrayList frames;
        QByteArray noise;  // bytes that start no frame
    };
    Result feed(const QByteArray& bytes);
    // Drops an incomplete frame (a datagram ends every frame).
    QByteArray flush();

private:
    QByteArray pending_;
};

struct Faults {
    bool silent = false;        // answer nothing
    bool errors = false;        // answer every frame with an error
    bool refuseLogin = false;   // refuse every log-in
    bool splitReplies = false;  // answer in two writes
    int delayMs = 0;            // answer this late
};

class MatrixEmulatorCore : public QObject {
    Q_OBJECT
public:
    explicit MatrixEmulatorCore(int inputs = 16, int outputs = 16, QObject* parent = nullptr);

    Faults faults;
    QString password = QStringLiteral("73594");  // the Panasonic log-in password

    // Handles one frame and returns the answer (empty: none). Logs both.
    QByteArray handleFrame(const QByteArray& frame, const QString& via);

    int inputs() const { return inputs_; }
    int outputs() const { return outputs_; }
    // The input on an output; 0 when none.
    int routeOf(int output) const { return routes_.value(output, 0); }
    bool loggedIn() const { return loggedIn_; }
    QStringList log() const { return log_; }
    QList<int> loggedOutMonitors() const { return loggedOut_; }
    int framesReceived() const { return framesReceived_; }
    void logLine(const QString& line);
    // Stopped, as the program under kill -STOP: frames that arrive are taken only once it
    // goes on, then all of them in the order they came, each answered at once.
    void setStopped(bool stopped) { stopGate_.setStopped(stopped); }
    bool stopped() const { return stopGate_.stopped(); }
    // Runs `take` (what a front end does with a frame) now, or once it goes on, in order.
    void whenRunning(std::function<void()> take) { stopGate_.whenRunning(std::move(take)); }

Q_SIGNALS:
    void logged(const QString& line);

private:
    QByteArray basic(const QByteArray& frame);
    QByteArray hexFrame(const QByteArray& frame);
    QByteArray bracketed(const QByteArray& frame);
    QByteArray panasonic(const QByteArray& frame);
    QByteArray keyFrame(const QByteArray& frame);
    QByteArray decoderFrame(const QByteArray& frame);
    bool route(int input, int output);

    int inputs_;
    int outputs_;
    QMap<int, int> routes_;
    QMap<int, QMap<int, int>> scenes_;
    bool loggedIn_ = false;
    QList<int> loggedOut_;
    QStringList log_;
    int framesReceived_ = 0;
    int keyMode_ = 0;  // 0 none, 1 typing a monitor, 2 typing a camera
    int keyNumber_ = 0;
    int keyMonitor_ = 0;
    emulinks::StopGate stopGate_;
};

}  // namespace vx::matrixemu
