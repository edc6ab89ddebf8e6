#pragma once
// The serial ports of the device manager: one opened port per port name (names compared
// without case), shared by every device configured on it. Received bytes collect in the
// port's own buffer until a read takes them or a purge drops them.
//
// Writes never wait for the wire: a frame is queued behind the frames before it and goes out
// as the port takes it (frames leave in the order they were written). allWritten() tells when
// the last queued byte has left; writeFailed() tells a write the port refused, a port that
// went away with bytes still queued, and bytes that did not leave within their wire time and
// a margin.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

class QSerialPort;

namespace vx {

class MonotonicClock;

struct SerialLineSettings {
    QString portName;
    int baudRate = 9600;
    int dataBitsIndex = 3;  // 0..3 for 5..8 data bits
    int stopBitsIndex = 0;  // 0 one, 1 one and a half, 2 two
    int parityIndex = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
};

// One opened serial port.
class ComObject : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kInputBufferBytes = 16384;

    ComObject(const QString& portName, const MonotonicClock& clock, QObject* parent = nullptr);
    ~ComObject() override;

    QString portName() const { return portName_; }
    quint32 devices() const { return devices_; }
    void addDevice(int device) { devices_ |= (1u << device); }
    bool usedBy(int device) const {
        return device >= 0 && device < 32 && (devices_ >> device) & 1u;
    }

    bool open(const SerialLineSettings& settings);
    // A port whose open failed (its device away from its path): kept with its settings as
    // lost, so that its next use opens it again once the device is back.
    void keepAway(const SerialLineSettings& settings);
    // The port went away (its device unplugged, the other side of the line closed): it is
    // closed until a write opens it again.
    bool lost() const { return lost_; }
    int baudRate() const;
    void setBaudRate(int baud);
    // Queues every byte behind those still going out and returns at once; false when the
    // port is closed or refused them (writeFailed() says why). A port that was lost is
    // opened again first, with its settings; while it stays away the write fails without
    // another word (lost() told it).
    bool write(const QByteArray& bytes);
    // Bytes written and not yet handed to the line.
    qint64 bytesToWrite() const;
    bool writing() const { return bytesToWrite() > 0; }
    // The time the queued bytes take on the line at the port's speed, in ms.
    qint64 wireTimeMs(qint64 bytes) const;
    // Drops received bytes and, with `output`, bytes the line driver holds that have not left
    // yet. Frames still queued here stay: they were written whole and go out whole.
    void purge(bool output = true);
    // Closes the port; queued bytes that did not leave are reported through writeFailed().
    void close();

    // The use of a port that only reads (a joystick): a lost port is opened again, with its
    // settings, at most once every kReopenPauseMs; whether it is open.
    static constexpr qint64 kReopenPauseMs = 1000;
    bool reopenForRead();

    // Bytes received and not yet taken.
    const QByteArray& received() const { return rx_; }
    QByteArray takeReceived();
    // The next controller frame among the received bytes (the text between "<" and ">"; a
    // "<" starts over); the bytes up to its end are consumed. Nothing when no frame is
    // complete yet.
    std::optional<QByteArray> takeFrame();
    qint64 lastReceiveMs() const { return lastRxMs_; }

Q_SIGNALS:
    void bytesArrived();
    // The last queued byte has left.
    void allWritten();
    // Queued bytes could not be written (the port's reason).
    void writeFailed(const QString& reason);
    // The port went away; told once until a use of it succeeds again (bytes left or came):
    // a reopen that finds the line and loses it again before that is not told again.
    void portLost();
    // A lost port was opened again.
    void portRestored();

private:
    bool reopen();
    // The line went away: the port is closed and opened on its path again at once; when
    // that fails the loss is told (once). Later: the port is closed now and opened again on
    // a later turn of the event loop (from the port's own error report).
    void lineWentAway();
    void lineWentAwayLater();
    void closeGone();
    // The line is hung up (its far side closed, its device gone); a poll, never a wait.
    bool lineHungUp() const;
    void onReadyRead();
    void onPortError(int error);
    void onBytesWritten();
    void armWriteWatch();
    void failWrite(const QString& reason);

    QString portName_;
    const MonotonicClock& clock_;
    quint32 devices_ = 0;
    QSerialPort* port_;  // child
    QByteArray rx_;
    qint64 lastRxMs_ = 0;
    // Fires when queued bytes made no progress within their wire time and a margin.
    QTimer writeWatch_;
    bool writeFailedTold_ = false;  // the failure of the writes since the last one was told
    SerialLineSettings settings_;  // as opened
    bool lost_ = false;
    bool recheckPending_ = false;  // closed as gone; whether it is lost is looked at next
    bool lossTold_ = false;  // the loss was told and no use has succeeded since
    qint64 lastReopenMs_ = 0;  // when a lost port was last tried again
};

class ComPortPool : public QObject {
    Q_OBJECT
public:
    explicit ComPortPool(const MonotonicClock& clock, QObject* parent = nullptr);
    ~ComPortPool() override;

    // Opens a port for the device, or adds the device to an open port of the same name (its
    // settings then stay those of the first opener). False when the port cannot be opened;
    // unless it has no name it is kept all the same, lost, and its next use tries it again.
    // `newlyOpened` tells whether this call opened a port.
    bool addComPort(int device, const SerialLineSettings& settings, bool* newlyOpened = nullptr);
    void closeAll();

    const QList<ComObject*>& ports() const { return ports_; }
    // The ports the device uses, in order; with viaCtrl also those of the controller.
    QList<ComObject*> portsFor(int device, bool viaCtrl = false) const;
    // Purges every port used by any device of the mask (bit n = device n): received bytes
    // and, with `output`, bytes not yet sent.
    void clearBuffers(quint32 deviceMask, bool output = true);

    // Whether a port any device of the mask uses still has bytes going out.
    bool writing(quint32 deviceMask) const;

Q_SIGNALS:
    void bytesArrived();
    // A port's queued bytes have all left.
    void allWritten();
    // A port could not write what was queued on it.
    void writeFailed(const QString& portName, const QString& reason);
    // A port went away (`devices`: the mask of the devices on it); it is back.
    void portLost(const QString& portName, quint32 devices);
    void portRestored(const QString& portName);

private:
    const MonotonicClock& clock_;
    QList<ComObject*> ports_;  // children
};

}  // namespace vx
