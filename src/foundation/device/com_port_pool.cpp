#include "foundation/device/com_port_pool.h"

#include "foundation/device/monotonic_clock.h"

#include <QElapsedTimer>
#include <QSerialPort>

#include <cerrno>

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
    connect(port_, &QSerialPort::errorOccurred, this, &ComObject::onPortError);
}

ComObject::~ComObject() {
    if (port_->isOpen())
        port_->close();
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
    return true;
}

int ComObject::baudRate() const {
    return port_->baudRate();
}

void ComObject::setBaudRate(int baud) {
    port_->setBaudRate(baud);
}

bool ComObject::write(const QByteArray& bytes) {
    if (!port_->isOpen())
        return false;
    if (port_->write(bytes) != bytes.size())
        return false;
    // The write completes before the call returns, as the port's own write did: a purge
    // before the next frame must never drop bytes of this one. The wait is bounded by the
    // wire time of the bytes and a margin.
    const int baud = qMax(port_->baudRate(), 50);
    const qint64 limitMs = bytes.size() * 10 * 1000 / baud + 200;
    QElapsedTimer t;
    t.start();
    while (port_->bytesToWrite() > 0 && t.elapsed() < limitMs)
        port_->waitForBytesWritten(int(limitMs - t.elapsed()));
    return port_->bytesToWrite() == 0;
}

void ComObject::purge(bool output) {
    if (port_->isOpen())
        port_->clear(output ? QSerialPort::AllDirections : QSerialPort::Input);
    rx_.clear();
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
    // A read notification whose bytes a purge took meanwhile finds nothing to read: the port
    // reports it as a resource error and stops reading, so every later answer would be lost.
    // Nothing is wrong with the line: the port reads on.
    const int readError = errno;
    if (error != QSerialPort::ResourceError || !port_->isOpen() ||
        (readError != EAGAIN && readError != EWOULDBLOCK))
        return;
    port_->clearError();
    port_->setReadBufferSize(0);  // starts reading again
}

void ComObject::onReadyRead() {
    rx_ += port_->readAll();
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
    if (!port->open(settings)) {
        delete port;
        return false;
    }
    port->addDevice(device);
    connect(port, &ComObject::bytesArrived, this, &ComPortPool::bytesArrived);
    ports_.append(port);
    if (newlyOpened)
        *newlyOpened = true;
    return true;
}

void ComPortPool::closeAll() {
    qDeleteAll(ports_);
    ports_.clear();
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
