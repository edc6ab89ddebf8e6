#include "foundation/device/com_port_pool.h"

#include "foundation/device/monotonic_clock.h"

#include <QSerialPort>

#include <poll.h>
#include <termios.h>

#include <cerrno>
#include <utility>

namespace vx {

namespace {

QSerialPort::DataBits dataBitsOf(int index) {
    switch (index) {
        case 0:
            return QSerialPort::Data5;
        case 1:
            return QSerialPort::Data6;
        case 2:
            return QSerialPort::Data7;
        default:
            return QSerialPort::Data8;
    }
}

QSerialPort::StopBits stopBitsOf(int index) {
    switch (index) {
        case 1:
            return QSerialPort::OneAndHalfStop;
        case 2:
            return QSerialPort::TwoStop;
        default:
            return QSerialPort::OneStop;
    }
}

QSerialPort::Parity parityOf(int index) {
    switch (index) {
        case 1:
            return QSerialPort::OddParity;
        case 2:
            return QSerialPort::EvenParity;
        case 3:
            return QSerialPort::MarkParity;
        case 4:
            return QSerialPort::SpaceParity;
        default:
            return QSerialPort::NoParity;
    }
}

}  // namespace

ComObject::ComObject(const QString& portName, const MonotonicClock& clock, QObject* parent)
    : QObject(parent), portName_(portName), clock_(clock), port_(new QSerialPort(this)) {
    connect(port_, &QSerialPort::readyRead, this, &ComObject::onReadyRead);
    connect(port_, &QSerialPort::bytesWritten, this, &ComObject::onBytesWritten);
    connect(port_, &QSerialPort::errorOccurred, this, &ComObject::onPortError);
    writeWatch_.setSingleShot(true);
    connect(&writeWatch_, &QTimer::timeout, this, [this] {
        if (writing())
            failWrite(QStringLiteral("%1 bytes not written in time").arg(bytesToWrite()));
    });
}

ComObject::~ComObject() {
    writeWatch_.stop();
    port_->disconnect(this);
    if (port_->isOpen())
        port_->close();
}

void ComObject::close() {
    if (!port_->isOpen())
        return;
    const qint64 unsent = bytesToWrite();
    writeWatch_.stop();
    port_->close();
    if (unsent > 0)
        Q_EMIT writeFailed(QStringLiteral("port closed with %1 bytes not written").arg(unsent));
}

bool ComObject::open(const SerialLineSettings& s) {
    if (s.portName.isEmpty())
        return false;
    port_->setPortName(s.portName);
    if (!port_->open(QIODevice::ReadWrite))
        return false;
    // Stop bits of one and a half exist only with five data bits; the port refuses the
    // combination otherwise, which fails the open as older consoles' ports did.
    const bool ok = port_->setBaudRate(s.baudRate) &&
                    port_->setDataBits(dataBitsOf(s.dataBitsIndex)) &&
                    port_->setStopBits(stopBitsOf(s.stopBitsIndex)) &&
                    port_->setParity(parityOf(s.parityIndex)) &&
                    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        port_->close();
        return false;
    }
    port_->setReadBufferSize(0);  // taken into rx_ at once; rx_ is bounded below
    settings_ = s;
    lost_ = false;
    recheckPending_ = false;
    return true;
}

void ComObject::keepAway(const SerialLineSettings& s) {
    port_->setPortName(s.portName);
    port_->setBaudRate(s.baudRate);  // what reopen() opens it with
    settings_ = s;
    lost_ = true;
    recheckPending_ = false;
}

bool ComObject::reopen() {
    SerialLineSettings s = settings_;
    s.baudRate = port_->baudRate();  // the rate the port's last user set
    lastReopenMs_ = clock_.nowMs();
    if (!open(s)) {
        lost_ = true;  // still away; told already
        return false;
    }
    if (lineHungUp()) {
        // Its path opens, but the line is still hung up: away as before, told already.
        port_->close();
        lost_ = true;
        return false;
    }
    rx_.clear();
    Q_EMIT portRestored();
    return true;
}

int ComObject::baudRate() const {
    return port_->baudRate();
}

void ComObject::setBaudRate(int baud) {
    port_->setBaudRate(baud);
}

bool ComObject::write(const QByteArray& bytes) {
    if (port_->isOpen() && lineHungUp()) {
        // The far side went away since the last write (nothing was read to tell it).
        if (writing())
            failWrite(QStringLiteral("the line went away with %1 bytes not written")
                          .arg(bytesToWrite()));
        lineWentAway();
    } else if (!port_->isOpen() && recheckPending_) {
        lineWentAway();  // its line went away a moment ago: looked at now
    } else if (!port_->isOpen() && lost_) {
        reopen();
    }
    if (!port_->isOpen() && lost_)
        return false;  // still away: the loss was told
    writeFailedTold_ = false;
    if (!port_->isOpen()) {
        failWrite(QStringLiteral("port not open"));
        return false;
    }
    if (bytes.isEmpty())
        return true;
    // Queued behind what is still going out; the port writes as the line takes the bytes.
    const bool wasWriting = writing();
    if (port_->write(bytes) != bytes.size()) {
        failWrite(port_->errorString());
        return false;
    }
    if (!wasWriting || !writeWatch_.isActive())
        armWriteWatch();
    return true;
}

qint64 ComObject::bytesToWrite() const {
    return port_->isOpen() ? port_->bytesToWrite() : 0;
}

qint64 ComObject::wireTimeMs(qint64 bytes) const {
    // Ten bits a byte (start, eight, stop) at the port's speed.
    const int baud = qMax(port_->baudRate(), 50);
    return bytes * 10 * 1000 / baud;
}

void ComObject::armWriteWatch() {
    writeWatch_.start(int(qMin<qint64>(wireTimeMs(bytesToWrite()) + 200, 600000)));
}

void ComObject::onBytesWritten() {
    if (writing()) {
        armWriteWatch();  // progress: the rest gets its own wire time
        return;
    }
    writeWatch_.stop();
    lossTold_ = false;  // bytes left: the line works again
    Q_EMIT allWritten();
}

void ComObject::failWrite(const QString& reason) {
    writeWatch_.stop();
    if (writeFailedTold_)
        return;  // told once until the next write
    writeFailedTold_ = true;
    Q_EMIT writeFailed(reason.isEmpty() ? QStringLiteral("write failed") : reason);
}

void ComObject::purge(bool output) {
    if (port_->isOpen()) {
        port_->clear(QSerialPort::Input);
        // What the line driver holds and has not sent goes; frames still queued here stay
        // whole, as a written frame always left whole.
        if (output && port_->handle() >= 0)
            ::tcflush(port_->handle(), TCOFLUSH);
    }
    rx_.clear();
}

bool ComObject::reopenForRead() {
    if (port_->isOpen())
        return true;
    if (!lost_)
        return false;
    // A reader polls often: a line still away is tried again after a pause, never at each
    // poll.
    if (lastReopenMs_ != 0 && clock_.nowMs() - lastReopenMs_ < kReopenPauseMs)
        return false;
    return reopen();
}

QByteArray ComObject::takeReceived() {
    QByteArray out;
    out.swap(rx_);
    return out;
}

std::optional<QByteArray> ComObject::takeFrame() {
    const qsizetype end = rx_.indexOf('>');
    if (end < 0)
        return std::nullopt;
    // "<" starts the frame over; without any "<" the text before ">" is the frame, as the
    // controller's serial reader collects it.
    const qsizetype start = rx_.lastIndexOf('<', end);
    QByteArray frame = rx_.mid(start + 1, end - start - 1);
    rx_.remove(0, end + 1);
    return frame;
}

void ComObject::onPortError(int error) {
    const int readError = errno;
    if (error == QSerialPort::NoError)
        return;
    // A line that hung up (its far side closed, its device gone) is readable for ever and
    // each read gives nothing, which the port reports as a read error (or, with an earlier
    // errno, as nothing to read): closed and told once, whatever the port called it.
    if (port_->isOpen() && lineHungUp()) {
        if (writing())
            failWrite(QStringLiteral("the line went away with %1 bytes not written")
                          .arg(bytesToWrite()));
        lineWentAwayLater();
        return;
    }
    // A read notification whose bytes a purge took meanwhile finds nothing to read: the port
    // reports it as a resource error and stops reading, so every later answer would be lost.
    // Nothing is wrong with the line: the port reads on.
    if (error == QSerialPort::ResourceError && port_->isOpen() &&
        (readError == EAGAIN || readError == EWOULDBLOCK)) {
        port_->clearError();
        port_->setReadBufferSize(0);  // starts reading again
        return;
    }
    // A port that went away (a device unplugged, the other side of a line closed) while
    // bytes were queued, or a write the port refused.
    if (error == QSerialPort::WriteError || (error == QSerialPort::ResourceError && writing()))
        failWrite(port_->errorString());
    // A line that is gone is closed (its reads would fail without end, each one waking the
    // loop) and told once; the next write tries to open it again.
    if (error == QSerialPort::ResourceError && port_->isOpen())
        lineWentAwayLater();
}

void ComObject::closeGone() {
    writeWatch_.stop();
    port_->close();
    rx_.clear();
}

void ComObject::lineWentAway() {
    closeGone();
    recheckPending_ = false;
    lost_ = true;
    // A device replaced on the same path (plugged in again, its program started again) is
    // there at once: nothing was lost.
    if (reopen())
        return;
    if (!std::exchange(lossTold_, true))
        Q_EMIT portLost();
}

void ComObject::lineWentAwayLater() {
    // Closed now (its reads would fail without end); the port that reported the error is
    // opened again only after its report is over. Until then it is neither open nor lost.
    closeGone();
    recheckPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (recheckPending_)
            lineWentAway();  // unless a use looked at it meanwhile
    });
}

bool ComObject::lineHungUp() const {
    pollfd p{};
    p.fd = int(port_->handle());
    p.events = POLLOUT;
    return p.fd >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

void ComObject::onReadyRead() {
    const QByteArray read = port_->readAll();
    if (!read.isEmpty())
        lossTold_ = false;  // bytes came: the line works again
    rx_ += read;
    // The port's input buffer holds 16 KiB; older bytes beyond that are lost, as they were.
    if (rx_.size() > kInputBufferBytes)
        rx_.remove(0, rx_.size() - kInputBufferBytes);
    lastRxMs_ = clock_.nowMs();
    Q_EMIT bytesArrived();
}

ComPortPool::ComPortPool(const MonotonicClock& clock, QObject* parent)
    : QObject(parent), clock_(clock) {}

ComPortPool::~ComPortPool() {
    closeAll();
}

bool ComPortPool::addComPort(int device, const SerialLineSettings& settings, bool* newlyOpened) {
    if (newlyOpened)
        *newlyOpened = false;
    for (ComObject* port : ports_) {
        if (port->portName().compare(settings.portName, Qt::CaseInsensitive) == 0) {
            port->addDevice(device);
            return true;
        }
    }
    auto* port = new ComObject(settings.portName, clock_, this);
    // A port that does not open now (its device away) stays the device's, as a lost one: its
    // next use tries it again. Only a port without a name is no port at all.
    const bool opened = port->open(settings);
    if (!opened && settings.portName.isEmpty()) {
        delete port;
        return false;
    }
    if (!opened)
        port->keepAway(settings);
    port->addDevice(device);
    connect(port, &ComObject::bytesArrived, this, &ComPortPool::bytesArrived);
    connect(port, &ComObject::allWritten, this, &ComPortPool::allWritten);
    connect(port, &ComObject::writeFailed, this, [this, port](const QString& reason) {
        Q_EMIT writeFailed(port->portName(), reason);
    });
    connect(port, &ComObject::portLost, this,
            [this, port] { Q_EMIT portLost(port->portName(), port->devices()); });
    connect(port, &ComObject::portRestored, this,
            [this, port] { Q_EMIT portRestored(port->portName()); });
    ports_.append(port);
    if (newlyOpened)
        *newlyOpened = opened;
    return opened;
}

void ComPortPool::closeAll() {
    // Each port says what it could not send before it goes.
    const QList<ComObject*> ports = std::exchange(ports_, {});
    for (ComObject* port : ports)
        port->close();
    qDeleteAll(ports);
}

bool ComPortPool::writing(quint32 deviceMask) const {
    for (const ComObject* port : ports_) {
        if ((port->devices() & deviceMask) && port->writing())
            return true;
    }
    return false;
}

QList<ComObject*> ComPortPool::portsFor(int device, bool viaCtrl) const {
    QList<ComObject*> out;
    for (ComObject* port : ports_) {
        if (port->usedBy(device) || (viaCtrl && port->usedBy(0)))
            out.append(port);
    }
    return out;
}

void ComPortPool::clearBuffers(quint32 deviceMask, bool output) {
    for (ComObject* port : ports_) {
        if (port->devices() & deviceMask)
            port->purge(output);
    }
}

}  // namespace vx
