/*
 * Reads one file over a UDP socket of its own. start() sends the request, onReadable() collects
 * and acknowledges the blocks, and retry() repeats the last datagram after a silence. lastSent_
 * ties them together: it holds the request until the first block comes and the latest
 * acknowledgement after that. Both ways to end set finished_ before they call done_, so one fetch
 * reports one result.
 */
#include "extender_emulator/tftp_fetch.h"

#include <QNetworkDatagram>
#include <QtEndian>

namespace vx::tools {
namespace {

constexpr int kRetryMs = 500;

QByteArray opcode(quint16 op) {
    QByteArray b(2, '\0');
    qToBigEndian(op, b.data());
    return b;
}

}  // namespace

TftpFetch::TftpFetch(QHostAddress server, int port, QString fileName, Done done, QObject* parent)
    : QObject(parent), server_(std::move(server)), port_(port), fileName_(std::move(fileName)),
      done_(std::move(done)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TftpFetch::retry);
    connect(&socket_, &QUdpSocket::readyRead, this, &TftpFetch::onReadable);
}

void TftpFetch::start() {
    if (!socket_.bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        fail(QStringLiteral("cannot bind"));
        return;
    }
    // The zero bytes are added as characters, since a literal would end at them: "fw.bin" gives 2
    // + 6 + 1 + 5 + 1 = 15 bytes.
    lastSent_ = opcode(1) + fileName_.toUtf8() + '\0' + "octet" + '\0';
    socket_.writeDatagram(lastSent_, server_, quint16(port_));
    timer_.start(kRetryMs);
}

void TftpFetch::retry() {
    if (finished_)
        return;
    // With 6 retries the datagram goes out again at 500 to 3000 ms and the fetch fails at 3500 ms.
    // A new block sets the count back to 0.
    if (++retries_ > maxRetries_) {
        fail(QStringLiteral("time-out"));
        return;
    }
    // Until the first block arrives the server's transfer port is unknown, so the request is
    // repeated to the port it was first sent to.
    socket_.writeDatagram(lastSent_, server_, quint16(peerPort_ ? peerPort_ : port_));
    timer_.start(kRetryMs);
}

void TftpFetch::fail(const QString& error) {
    if (finished_)
        return;
    finished_ = true;
    timer_.stop();
    done_(false, {}, error);
}

void TftpFetch::onReadable() {
    while (socket_.hasPendingDatagrams() && !finished_) {
        const QNetworkDatagram d = socket_.receiveDatagram();
        const QByteArray b = d.data();
        // Exactly 4 bytes must pass: a file of 1024 bytes ends with an empty third block.
        if (b.size() < 4)
            continue;
        const quint16 op = qFromBigEndian<quint16>(b.constData());
        const quint16 block = qFromBigEndian<quint16>(b.constData() + 2);
        if (op == 5) {
            fail(QStringLiteral("error %1: %2").arg(block).arg(QString::fromUtf8(b.mid(4)).remove(QChar(0))));
            return;
        }
        if (op != 3)
            continue;
        if (peerPort_ == 0)
            peerPort_ = d.senderPort();
        if (d.senderPort() != peerPort_)
            continue;
        QByteArray ack = opcode(4) + QByteArray(2, '\0');
        qToBigEndian(block, ack.data() + 2);
        // A repeated block is acknowledged again, because the first acknowledgement may be lost,
        // but its data is not added twice.
        if (block == expected_) {
            data_ += b.mid(4);
            ++expected_;
            retries_ = 0;
        }
        lastSent_ = ack;
        socket_.writeDatagram(ack, server_, peerPort_);
        if (block + 1 == expected_ && b.size() - 4 < 512) {
            finished_ = true;
            timer_.stop();
            done_(true, data_, {});
            return;
        }
        timer_.start(kRetryMs);
    }
}

}  // namespace vx::tools
