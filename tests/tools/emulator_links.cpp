/*
 * Carries raw frames from a test to a controller emulator over UDP, TCP or a serial port and
 * collects what comes back. Each transport's readyRead handler passes its bytes to Link::received,
 * which files them as chunks and, through the link's own splitter, as frames. The waits and
 * exchange read those two lists. Everything shares one thread, so bytes arrive only while a wait
 * or idle turns the event loop.
 */
#include "emulator_links.h"

#include "controller_emulator/state_preset.h"

#include <QTest>

namespace vx::emu::test {

bool Link::waitFrames(int count, int timeoutMs) {
    return QTest::qWaitFor([&] { return frames_.size() >= count; }, timeoutMs);
}

bool Link::waitChunks(int count, int timeoutMs) {
    return QTest::qWaitFor([&] { return chunks_.size() >= count; }, timeoutMs);
}

QStringList Link::exchange(const QByteArray& frame, int timeoutMs) {
    clear();
    send(frame);
    // "<open,1,1>" gives the word "open" and the closing line "OPEN,OK"; a frame without arguments
    // such as "<REID>" keeps its bracket through the split, hence the remove.
    const QString word = QString::fromLatin1(frame.mid(1).split(',').first()).remove(u'>');
    const QString closing = word.toUpper() + QStringLiteral(",OK");
    QStringList lines;
    (void)QTest::qWaitFor(
        [&] {
            // Taking empties the frame list on each poll, so a line is added once however often
            // the condition runs.
            for (const QByteArray& f : takeFrames())
                lines << QString::fromLatin1(f);
            return !lines.isEmpty() &&
                   (lines.last() == closing || lines.last() == QLatin1String("ERR"));
        },
        timeoutMs);
    return lines;
}

QList<QByteArray> Link::takeFrames() {
    QList<QByteArray> out;
    out.swap(frames_);
    return out;
}

void Link::clear() {
    frames_.clear();
    chunks_.clear();
    splitter_.reset();
}

void Link::idle(int ms) {
    QTest::qWait(ms);
}

void Link::received(const QByteArray& bytes, bool standalone) {
    // A datagram cut short must not join the next one, so the splitter forgets its open frame
    // first.
    if (standalone)
        splitter_.reset();
    chunks_ << bytes;
    frames_ << splitter_.feed(bytes).frames;
}

UdpLink::UdpLink(quint16 port) : port_(port) {
    socket_.bind(QHostAddress::LocalHost, 0);
    QObject::connect(&socket_, &QUdpSocket::readyRead, [this] {
        while (socket_.hasPendingDatagrams()) {
            QByteArray d(qsizetype(socket_.pendingDatagramSize()), '\0');
            socket_.readDatagram(d.data(), d.size());
            received(d, true);
        }
    });
}

void UdpLink::send(const QByteArray& bytes) {
    socket_.writeDatagram(bytes, QHostAddress::LocalHost, port_);
}

TcpLink::TcpLink(quint16 port) {
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { received(socket_.readAll()); });
    socket_.connectToHost(QHostAddress::LocalHost, port);
    (void)QTest::qWaitFor([this] { return connected(); }, kWaitMs);
}

void TcpLink::send(const QByteArray& bytes) {
    socket_.write(bytes);
    socket_.flush();
}

SerialLink::SerialLink(const QString& path) {
    port_.setPortName(path);
    QObject::connect(&port_, &QSerialPort::readyRead, [this] { received(port_.readAll()); });
    if (port_.open(QIODevice::ReadWrite)) {
        port_.setBaudRate(QSerialPort::Baud9600);
        port_.setDataBits(QSerialPort::Data8);
        port_.setParity(QSerialPort::NoParity);
        port_.setStopBits(QSerialPort::OneStop);
        port_.setFlowControl(QSerialPort::NoFlowControl);
    }
}

void SerialLink::send(const QByteArray& bytes) {
    port_.write(bytes);
    port_.flush();
}

RunningEmulator::RunningEmulator(ControllerState state)
    : emulator(std::make_unique<ControllerEmulator>(std::move(state))) {
    EmulatorOptions options;
    // Port 0 lets the system pick a free port, so emulators running side by side do not collide.
    options.udpPort = 0;
    options.tcpPort = 0;
    options.forwardPort = 0;
    options.pty = true;
    started = emulator->start(options, &error);
}

ControllerState testState() {
    return defaultState();
}

}  // namespace vx::emu::test
