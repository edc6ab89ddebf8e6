#include "backup/tcp_sync.h"

#include "backup/backup_texts.h"
#include "backup/package.h"
#include "backup/sync_auth.h"
#include "foundation/app/file_io.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>

namespace vx::backup {
namespace {

// Protocol lines are short; a longer one is not this protocol.
constexpr qsizetype kMaxSyncLine = 1024;

QString peerOf(const QTcpSocket* s) {
    QHostAddress a = s->peerAddress();
    bool ok = false;
    const QHostAddress v4(a.toIPv4Address(&ok));
    return ok ? v4.toString() : a.toString();
}

}  // namespace

QString syncLogLine(const QString& text) {
    const QLocale l;
    const QDateTime now = QDateTime::currentDateTime();
    return QStringLiteral("[%1]:%2")
        .arg(l.toString(now.date(), QLocale::ShortFormat) + u' ' +
                 l.toString(now.time(), QLocale::LongFormat),
             text);
}

// One connection: a pass of the protocol after another until the peer goes.
class TcpSyncServer::Session : public QObject {
public:
    Session(TcpSyncServer& server, QTcpSocket* socket)
        : QObject(&server), server_(server), socket_(socket), peer_(peerOf(socket)) {
        socket_->setParent(this);
        idle_.setSingleShot(true);
        idle_.setInterval(server.idleTimeoutMs);
        connect(&idle_, &QTimer::timeout, this, [this] { socket_->abort(); });
        connect(socket_, &QTcpSocket::readyRead, this, &Session::onReadable);
        connect(socket_, &QTcpSocket::disconnected, this, [this] {
            server_.log(textf("SSyncDisconnected", {peer_}));
            idle_.stop();
            deleteLater();
        });
        connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            if (e != QAbstractSocket::RemoteHostClosedError)
                server_.log(textf("SSyncException", {peer_, socket_->errorString()}));
        });
        server_.log(textf("SSyncConnected", {peer_}));
        idle_.start();
    }

private:
    enum class State { Start, Auth, Proof, Name, Size, Ready, Digest, Ok };

    void writeLine(const QByteArray& line) { socket_->write(line + "\r\n"); }
    void restart() {
        state_ = State::Start;
        data_.clear();
    }

    void onReadable() {
        idle_.start();
        while (socket_->canReadLine()) {
            QByteArray line = socket_->readLine(kMaxSyncLine + 2);
            if (!line.endsWith('\n')) {
                socket_->abort();  // an endless line
                return;
            }
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            handle(line);
            if (socket_->state() != QAbstractSocket::ConnectedState)
                return;
        }
        if (socket_->bytesAvailable() > kMaxSyncLine)
            socket_->abort();
    }

    void handle(const QByteArray& line) {
        switch (state_) {
        case State::Start:
            if (line.compare("syncdata", Qt::CaseInsensitive) != 0)
                return;  // lines before "syncdata" are ignored one by one
            server_.log(textf("SSyncRequest", {peer_}));
            writeLine("file");
            state_ = State::Auth;
            return;
        case State::Auth: {
            const QByteArray nonce = line.startsWith("-auth:") ? line.mid(6) : QByteArray();
            if (!isNonceText(nonce) || server_.secret.isEmpty())
                return restart();
            clientNonce_ = nonce;
            serverNonce_ = makeNonce();
            writeLine("auth:" + serverNonce_ + ':' +
                      syncMac(server_.secret, "server", clientNonce_, serverNonce_));
            state_ = State::Proof;
            return;
        }
        case State::Proof:
            if (!line.startsWith("-proof:") ||
                !sameMac(line.mid(7), syncMac(server_.secret, "client", clientNonce_, serverNonce_))) {
                server_.log(textf("SSyncAuthFailed", {peer_}));
                socket_->disconnectFromHost();
                return;
            }
            state_ = State::Name;
            return;
        case State::Name: {
            const QString file = server_.onGetFile ? server_.onGetFile() : QString();
            if (line != "-filename" || file.isEmpty())
                return restart();
            const std::optional<QByteArray> bytes = readWholeFile(file, kMaxSyncBytes);
            if (!bytes)
                return restart();
            data_ = *bytes;
            writeLine("filename:" + QFileInfo(file).fileName().toUtf8());
            state_ = State::Size;
            return;
        }
        case State::Size:
            if (line != "-size")
                return restart();
            writeLine(QByteArray::number(data_.size()));
            state_ = State::Ready;
            return;
        case State::Ready:
            if (line != "-ready")
                return restart();
            socket_->write(data_);
            state_ = State::Digest;
            return;
        case State::Digest:
            if (line != "-digest")
                return restart();
            writeLine("digest:" + syncMac(server_.secret, "data", clientNonce_, serverNonce_, data_));
            state_ = State::Ok;
            return;
        case State::Ok:
            server_.log(textf(line == "-ok" ? "SSyncSent" : "SSyncSendFailed", {peer_}));
            return restart();
        }
    }

    TcpSyncServer& server_;
    QTcpSocket* socket_;
    QString peer_;
    QTimer idle_;
    State state_ = State::Start;
    QByteArray clientNonce_, serverNonce_, data_;
};

TcpSyncServer::TcpSyncServer(QObject* parent) : QObject(parent) {}

TcpSyncServer::~TcpSyncServer() = default;

void TcpSyncServer::log(const QString& text) {
    if (onLog)
        onLog(syncLogLine(text));
}

bool TcpSyncServer::isActive() const {
    return server_ && server_->isListening();
}

quint16 TcpSyncServer::serverPort() const {
    return isActive() ? server_->serverPort() : 0;
}

bool TcpSyncServer::setActive(bool active) {
    if (!active) {
        if (server_) {
            server_->close();
            server_->deleteLater();
            server_ = nullptr;
        }
        log(text("SSyncClosed"));
        return true;
    }
    if (isActive())
        return true;
    if (secret.isEmpty()) {
        log(text("SSyncNoSecret"));
        return false;
    }
    server_ = new QTcpServer(this);
    connect(server_, &QTcpServer::newConnection, this, &TcpSyncServer::accept);
    const QHostAddress address(bindIP.isEmpty() ? QStringLiteral("0.0.0.0") : bindIP);
    if (!server_->listen(address, port)) {
        log(textf("SSyncListenFailed", {server_->errorString()}));
        delete server_;
        server_ = nullptr;
        return false;
    }
    log(text("SSyncOpened"));
    return true;
}

void TcpSyncServer::accept() {
    while (QTcpSocket* s = server_->nextPendingConnection())
        new Session(*this, s);
}

TcpSyncClient::TcpSyncClient(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        fail(step_ == Step::Connect ? QStringLiteral("no connection") : QStringLiteral("no answer"));
    });
}

TcpSyncClient::~TcpSyncClient() {
    end();
}

void TcpSyncClient::log(const QString& text) {
    if (onLog)
        onLog(syncLogLine(text));
}

bool TcpSyncClient::fetchFile(const QString& targetFile) {
    if (socket_)
        return false;
    target_ = targetFile;
    buffer_.clear();
    data_.clear();
    size_ = 0;
    step_ = Step::Connect;
    if (secret.isEmpty()) {
        QTimer::singleShot(0, this, [this] { Q_EMIT finished(false, text("SSyncNoSecret")); });
        return true;
    }
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, &TcpSyncClient::onConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &TcpSyncClient::onReadable);
    connect(socket_, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError) { fail(socket_->errorString()); });
    timer_.start(timeoutMs);
    socket_->connectToHost(host, port);
    return true;
}

void TcpSyncClient::cancel() {
    if (socket_)
        fail(QStringLiteral("cancelled"));
}

void TcpSyncClient::writeLine(const QByteArray& line) {
    socket_->write(line + "\r\n");
}

void TcpSyncClient::onConnected() {
    timer_.start(timeoutMs);
    step_ = Step::File;
    writeLine("syncdata");
}

void TcpSyncClient::onReadable() {
    if (!socket_)
        return;
    timer_.start(timeoutMs);
    buffer_ += socket_->readAll();
    for (;;) {
        if (!socket_)
            return;
        if (step_ == Step::Data) {
            const qint64 need = size_ - data_.size();
            const QByteArray part = buffer_.left(need);
            data_ += part;
            buffer_.remove(0, part.size());
            if (data_.size() < size_)
                return;
            step_ = Step::Digest;
            writeLine("-digest");
            continue;
        }
        const qsizetype eol = buffer_.indexOf('\n');
        if (eol < 0) {
            if (buffer_.size() > kMaxSyncLine)
                fail(QStringLiteral("an endless line"));
            return;
        }
        QByteArray line = buffer_.left(eol);
        buffer_.remove(0, eol + 1);
        while (line.endsWith('\r'))
            line.chop(1);
        switch (step_) {
        case Step::File:
            if (line.compare("file", Qt::CaseInsensitive) != 0)
                return fail(textf("SSyncPeerRefused", {QString::fromUtf8(line.left(80))}));
            clientNonce_ = makeNonce();
            writeLine("-auth:" + clientNonce_);
            step_ = Step::Auth;
            break;
        case Step::Auth: {
            const QList<QByteArray> parts = line.split(':');
            if (parts.size() != 3 || parts[0] != "auth" || !isNonceText(parts[1]) ||
                !sameMac(parts[2], syncMac(secret, "server", clientNonce_, parts[1])))
                return fail(textf("SSyncPeerRefused", {QStringLiteral("secret")}));
            serverNonce_ = parts[1];
            writeLine("-proof:" + syncMac(secret, "client", clientNonce_, serverNonce_));
            writeLine("-filename");
            step_ = Step::Name;
            break;
        }
        case Step::Name: {
            if (!line.startsWith("filename"))
                return fail(textf("SSyncPeerRefused", {QString::fromUtf8(line.left(80))}));
            const QString name = QString::fromUtf8(line.mid(line.indexOf(':') + 1));
            if (!line.contains(':') || !isPackageBareName(name))
                return fail(QStringLiteral("the file name \"%1\" is refused").arg(name.left(80)));
            log(name);
            writeLine("-size");
            step_ = Step::Size;
            break;
        }
        case Step::Size: {
            bool ok = false;
            size_ = line.trimmed().toLongLong(&ok);
            if (!ok || size_ <= 0 || size_ > kMaxSyncBytes)
                return fail(QStringLiteral("bad size \"%1\"").arg(QString::fromUtf8(line.left(40))));
            log(textf("SSyncFileSize", {QString::number(double(size_) / 1024.0, 'f', 2)}));
            data_.reserve(size_);
            writeLine("-ready");
            step_ = Step::Data;
            break;
        }
        case Step::Digest: {
            if (!line.startsWith("digest:") ||
                !sameMac(line.mid(7), syncMac(secret, "data", clientNonce_, serverNonce_, data_)))
                return fail(QStringLiteral("the data does not match its digest"));
            log(textf("SSyncReceived", {QString::number(double(data_.size()) / 1024.0, 'f', 2)}));
            writeLine("-ok");
            socket_->flush();
            return succeed();
        }
        default:
            return;
        }
    }
}

void TcpSyncClient::end() {
    timer_.stop();
    if (!socket_)
        return;
    QTcpSocket* s = socket_;
    socket_ = nullptr;
    s->disconnect(this);
    s->disconnectFromHost();
    s->deleteLater();
}

void TcpSyncClient::fail(const QString& error) {
    if (!socket_)
        return;
    end();
    Q_EMIT finished(false, error);
}

void TcpSyncClient::succeed() {
    if (!writeFileAtomic(target_, data_))
        return fail(QStringLiteral("cannot write ") + target_);
    data_.clear();
    end();
    Q_EMIT finished(true, QString());
}

}  // namespace vx::backup
