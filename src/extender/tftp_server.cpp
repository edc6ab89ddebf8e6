#include "extender/tftp_server.h"

#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QTimer>
#include <QtEndian>

namespace vx::extender {
namespace {

constexpr int kBlockSize = 512;
constexpr quint16 kRrq = 1, kWrq = 2, kData = 3, kAck = 4, kError = 5;

QByteArray word(quint16 v) {
    QByteArray b(2, '\0');
    qToBigEndian(v, b.data());
    return b;
}

void logTftp(const QString& text) {
    debugLog(QStringLiteral("tftp"), text);
}

}  // namespace

QByteArray tftpError(int code, const QString& text) {
    return word(kError) + word(quint16(code)) + text.toUtf8() + '\0';
}

bool parseTftpRequest(const QByteArray& packet, int* opcode, QString* file, QString* mode) {
    if (packet.size() < 4)
        return false;
    *opcode = qFromBigEndian<quint16>(packet.constData());
    if (*opcode != kRrq && *opcode != kWrq)
        return true;
    const int nameEnd = packet.indexOf('\0', 2);
    if (nameEnd < 0)
        return false;
    const int modeEnd = packet.indexOf('\0', nameEnd + 1);
    if (modeEnd < 0)
        return false;
    *file = QString::fromUtf8(packet.mid(2, nameEnd - 2));
    *mode = QString::fromLatin1(packet.mid(nameEnd + 1, modeEnd - nameEnd - 1));
    return true;
}

struct TftpServer::Transfer {
    QUdpSocket socket;
    QTimer timer;
    QHostAddress peer;
    quint16 peerPort = 0;
    QString file;
    QByteArray data;
    quint16 block = 1;  // the block in flight
    int retries = 0;
    bool done = false;
};

TftpServer::TftpServer(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    connect(&socket_, &QUdpSocket::readyRead, this, &TftpServer::onRequest);
}

TftpServer::~TftpServer() = default;

bool TftpServer::start() {
    if (isListening())
        return true;
    if (!socket_.bind(options_.address, quint16(options_.port))) {
        error_ = socket_.errorString();
        logTftp(QStringLiteral("cannot listen on port %1: %2").arg(options_.port).arg(error_));
        return false;
    }
    return true;
}

void TftpServer::stop() {
    socket_.close();
    transfers_.clear();
}

bool TftpServer::isListening() const {
    return socket_.state() == QAbstractSocket::BoundState;
}

int TftpServer::port() const {
    return socket_.localPort();
}

void TftpServer::refuse(const QHostAddress& to, quint16 port, int code, const QString& text,
                        const QString& file) {
    socket_.writeDatagram(tftpError(code, text), to, port);
    const QString peer = to.toString() + u':' + QString::number(port);
    logTftp(QStringLiteral("refused %1 to %2: %3").arg(file, peer, text));
    Q_EMIT requestRefused(file, peer, text);
}

void TftpServer::onRequest() {
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_.receiveDatagram();
        const QHostAddress from = d.senderAddress();
        const quint16 port = quint16(d.senderPort());
        int op = 0;
        QString file, mode;
        if (!parseTftpRequest(d.data(), &op, &file, &mode)) {
            refuse(from, port, 4, QStringLiteral("Illegal TFTP operation"), {});
            continue;
        }
        if (op == kWrq) {
            refuse(from, port, 2, QStringLiteral("Access violation: read only"), file);
            continue;
        }
        if (op != kRrq) {
            refuse(from, port, 4, QStringLiteral("Illegal TFTP operation"), file);
            continue;
        }
        if (mode.compare(QLatin1String("octet"), Qt::CaseInsensitive) != 0) {
            refuse(from, port, 0, QStringLiteral("Only octet mode"), file);
            continue;
        }
        // Only a bare name of a regular file directly in the folder (links resolved).
        const QString folder = QFileInfo(options_.folder).canonicalFilePath();
        const QFileInfo info(QDir(options_.folder).filePath(file));
        if (!isBareName(file) || folder.isEmpty() || !info.isFile() ||
            info.canonicalFilePath().isEmpty() ||
            QFileInfo(info.canonicalFilePath()).absolutePath() != folder) {
            refuse(from, port, 1, QStringLiteral("File not found"), file);
            continue;
        }
        QFile f(info.canonicalFilePath());
        if (!f.open(QIODevice::ReadOnly)) {
            refuse(from, port, 2, QStringLiteral("Access violation"), file);
            continue;
        }
        QByteArray data = f.read(64 * 1024 * 1024);
        if (options_.offer && !options_.offer(data)) {
            refuse(from, port, 2, QStringLiteral("Access violation: not a firmware file"), file);
            continue;
        }
        startTransfer(from, port, file, std::move(data));
    }
}

void TftpServer::startTransfer(const QHostAddress& peer, quint16 port, const QString& file,
                               QByteArray data) {
    auto t = std::make_shared<Transfer>();
    t->peer = peer;
    t->peerPort = port;
    t->file = file;
    t->data = std::move(data);
    if (!t->socket.bind(options_.address, 0)) {
        refuse(peer, port, 0, QStringLiteral("No transfer port"), file);
        return;
    }
    Transfer* raw = t.get();
    transfers_.insert(raw, t);
    t->timer.setSingleShot(true);
    connect(&t->timer, &QTimer::timeout, this, [this, raw] {
        if (++raw->retries > options_.maxRetries) {
            finish(raw, false);
            return;
        }
        sendBlock(raw);
    });
    connect(&t->socket, &QUdpSocket::readyRead, this, [this, raw] { onTransferReadable(raw); });
    const QString peerText = peer.toString() + u':' + QString::number(port);
    logTftp(QStringLiteral("sending %1 (%2 bytes) to %3").arg(file).arg(t->data.size()).arg(peerText));
    Q_EMIT transferStarted(file, peerText);
    sendBlock(raw);
}

void TftpServer::sendBlock(Transfer* t) {
    const qsizetype offset = qsizetype(t->block - 1) * kBlockSize;
    const QByteArray packet = word(kData) + word(t->block) + t->data.mid(offset, kBlockSize);
    t->socket.writeDatagram(packet, t->peer, t->peerPort);
    t->timer.start(options_.retransmitMs);
}

void TftpServer::onTransferReadable(Transfer* t) {
    while (t->socket.hasPendingDatagrams() && !t->done) {
        const QNetworkDatagram d = t->socket.receiveDatagram();
        if (d.senderAddress() != t->peer || d.senderPort() != t->peerPort) {
            t->socket.writeDatagram(tftpError(5, QStringLiteral("Unknown transfer ID")),
                                    d.senderAddress(), quint16(d.senderPort()));
            continue;
        }
        const QByteArray b = d.data();
        if (b.size() < 4)
            continue;
        const quint16 op = qFromBigEndian<quint16>(b.constData());
        const quint16 block = qFromBigEndian<quint16>(b.constData() + 2);
        if (op == kError) {
            finish(t, false);
            return;
        }
        if (op != kAck || block != t->block)
            continue;  // a duplicate acknowledgement: the timer resends if needed
        const qsizetype sent = qsizetype(t->block) * kBlockSize;
        if (sent > t->data.size()) {  // the last block (shorter than 512) was acknowledged
            finish(t, true);
            return;
        }
        if (t->block == 0xFFFF) {
            finish(t, false);  // too large for 16-bit block numbers
            return;
        }
        ++t->block;
        t->retries = 0;
        sendBlock(t);
    }
}

void TftpServer::finish(Transfer* t, bool ok) {
    t->done = true;
    t->timer.stop();
    const QString peer = t->peer.toString() + u':' + QString::number(t->peerPort);
    logTftp(QStringLiteral("%1 %2 to %3").arg(ok ? "sent" : "failed to send", t->file, peer));
    Q_EMIT transferFinished(t->file, peer, ok);
    // The transfer goes once this handler has returned.
    QTimer::singleShot(0, this, [this, t] { transfers_.remove(t); });
}

}  // namespace vx::extender
