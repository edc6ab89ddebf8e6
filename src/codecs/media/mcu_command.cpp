/*
 * Sends one frame to a media server through socket signals and, for a list, collects the answer.
 * The stage moves from connecting through writing, head and body to done, and handlers ignore
 * signals that do not fit the current stage. The deadline restarts as each step begins, so a list
 * request can take up to four time-outs in all. Success and failure both end in finish(), which
 * reports once and schedules the deletion.
 */
#include "codecs/media/mcu_command.h"

#include "codecs/boxes/box_texts.h"
#include "codecs/media/network_server.h"
#include "codecs/media/tcp_exchange.h"

#include <QTcpSocket>

namespace vx::codecs {

namespace {

constexpr qint64 kMcuHeadBytes = 8;
// 2 count bytes and at most 65535 entries of 16 bytes: anything longer is no MCU list.
constexpr quint32 kMcuBodyMostBytes = 2 + 16u * 65535u;

}  // namespace

McuCommand* McuCommand::start(const QString& host, int port, int timeoutMs,
                              const QByteArray& frame, Kind kind, QObject* parent,
                              std::function<void(Outcome)> done) {
    auto* c = new McuCommand(timeoutMs, frame, kind, parent, std::move(done));
    // Armed before connecting, so that the connection attempt is limited too.
    c->step();
    c->socket_->connectToHost(host, quint16(port));
    return c;
}

McuCommand::McuCommand(int timeoutMs, const QByteArray& frame, Kind kind, QObject* parent,
                       std::function<void(Outcome)> done)
    : QObject(parent),
      timeoutMs_(timeoutMs),
      frame_(frame),
      kind_(kind),
      done_(std::move(done)),
      socket_(new QTcpSocket(this)) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &McuCommand::onDeadline);
    connect(socket_, &QTcpSocket::connected, this, &McuCommand::onConnected);
    connect(socket_, &QTcpSocket::bytesWritten, this, &McuCommand::onWritten);
    connect(socket_, &QTcpSocket::readyRead, this, &McuCommand::onReadable);
    connect(socket_, &QTcpSocket::errorOccurred, this, &McuCommand::onError);
}

void McuCommand::step() {
    deadline_.start(std::max(timeoutMs_, 0));
}

void McuCommand::onConnected() {
    if (stage_ != Stage::Connecting)
        return;
    stage_ = Stage::Writing;
    step();
    if (socket_->write(frame_) != frame_.size())
        fail(socket_->errorString());
}

void McuCommand::onWritten() {
    // bytesWritten can come several times for one frame; the step ends only when nothing is left
    // to write.
    if (stage_ != Stage::Writing || socket_->bytesToWrite() > 0)
        return;
    if (kind_ == Kind::Write) {
        finish({true, QString(), {}});
        return;
    }
    stage_ = Stage::Head;
    need_ = kMcuHeadBytes;
    step();
    // The answer may have arrived while the stage was still Writing, when onReadable() passed over
    // it. No further readyRead need follow for those bytes, so they are fetched here.
    onReadable();
}

void McuCommand::onReadable() {
    while (stage_ == Stage::Head || stage_ == Stage::Body) {
        if (buffer_.size() < need_) {
            // Reads no more than the current part still lacks, so the head never swallows bytes of
            // the body. Pieces that arrive do not restart the deadline.
            const QByteArray got = socket_->read(need_ - buffer_.size());
            if (got.isEmpty())
                return;
            buffer_ += got;
            continue;
        }
        if (stage_ == Stage::Head) {
            // Bytes 4 to 7 of the head give the body's length: 0 is an empty list, and two entries
            // make 2 + 2 * 16 = 34.
            const quint32 length = bigEndian32(buffer_, 4);
            buffer_.clear();
            if (length == 0) {
                finish({true, QString(), {}});
                return;
            }
            if (length < 2 || length > kMcuBodyMostBytes) {
                fail(boxText("SMcuListAnswerSize", {qint64(length)}));
                return;
            }
            stage_ = Stage::Body;
            need_ = qint64(length);
            step();
            continue;
        }
        finish({true, QString(), mcuListEntries(buffer_)});
        return;
    }
}

void McuCommand::onError() {
    if (stage_ == Stage::Done)
        return;
    if (stage_ == Stage::Head || stage_ == Stage::Body) {
        // What arrived before the peer closed still counts.
        onReadable();
        if (stage_ == Stage::Done)
            return;
        if (socket_->error() == QAbstractSocket::RemoteHostClosedError) {
            fail(linkFailureText(LinkFailure::ClosedByPeer));
            return;
        }
    }
    fail(socket_->errorString());
}

void McuCommand::onDeadline() {
    switch (stage_) {
        case Stage::Connecting:
            fail(linkFailureText(LinkFailure::ConnectTimedOut));
            return;
        case Stage::Writing:
            fail(linkFailureText(LinkFailure::WriteTimedOut));
            return;
        case Stage::Head:
        case Stage::Body:
            fail(linkFailureText(LinkFailure::ReadTimedOut));
            return;
        case Stage::Done:
            return;
    }
}

void McuCommand::fail(const QString& why) {
    finish({false, why, {}});
}

void McuCommand::finish(Outcome outcome) {
    if (stage_ == Stage::Done)
        return;
    // Set before abort(), so that a signal raised by closing the socket finds the command done and
    // cannot report a second outcome.
    stage_ = Stage::Done;
    deadline_.stop();
    socket_->abort();
    // Only schedules the deletion, so the members are still there for the lines below.
    deleteLater();
    if (done_)
        std::exchange(done_, nullptr)(std::move(outcome));
}

}  // namespace vx::codecs
