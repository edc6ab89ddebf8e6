#include "backup/tcp_sync.h"

#include "backup/backup_texts.h"
#include "backup/package.h"
#include "backup/sync_auth.h"
#include "backup/tcp_sync_exchange.h"
#include "foundation/app/file_io.h"
#include "foundation/net/descriptor_reserve.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QFileInfo>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>

namespace vx::backup {
namespace {

QString peerOf(const QTcpSocket* s) {
    QHostAddress a = s->peerAddress();
    bool ok = false;
    const QHostAddress v4(a.toIPv4Address(&ok));
    return ok ? v4.toString() : a.toString();
}

}  // namespace

QString syncLogLine(const QString& text) {
    return syncLogLine(text, QDateTime::currentDateTime());
}

QString syncLogLine(const QString& text, const QDateTime& now) {
    const QLocale l;
    return QStringLiteral("[%1]:%2")
        .arg(l.toString(now.date(), QLocale::ShortFormat) + u' ' +
                 l.toString(now.time(), QLocale::LongFormat),
             text);
}

// What the service's thread shares with its sessions.
class TcpSyncServer::Core : public QObject {
public:
    struct Config {
        QString secret;
        QString file;
        net::ConnectionLimits limits;
        int maxLines = 256;
        int maxLogLines = 32;
    };
    Core(TcpSyncServer& owner) : owner_(&owner) {}
    ~Core() override { stop(); }

    // On the service's thread.
    QString start(const QHostAddress& address, quint16 port, const Config& config, quint16* bound);
    void stop() {
        if (server_) {
            server_->close();
            delete server_;
            server_ = nullptr;
        }
        // The sessions are children of this object and go with their sockets.
        const QList<QObject*> sessions = children();
        for (QObject* o : sessions)
            delete o;
        package_.reset();
        packageRead_ = false;
        logCounts_.clear();
    }

    const Config& config() const { return config_; }
    // The package's bytes, read once per opening and shared by every session.
    std::optional<QByteArray> package() {
        if (!packageRead_) {
            packageRead_ = true;
            package_ = config_.file.isEmpty() ? std::nullopt
                                              : readWholeFile(config_.file, kMaxSyncBytes);
        }
        return package_;
    }
    // A log line about a peer, within the peer's allowance for the minute. The text is
    // looked up on the owning thread (the language lives there).
    void log(const QString& peer, const char* name, const QStringList& args) {
        LogCount& c = logCounts_[peer];
        if (!c.window.isValid() || c.window.elapsed() > 60000) {
            c.window.start();
            c.lines = 0;
        }
        ++c.lines;
        if (c.lines == config_.maxLogLines + 1)
            post("SSyncLogMuted", {peer});
        if (c.lines > config_.maxLogLines)
            return;
        post(name, args);
    }
    void post(const char* name, const QStringList& args) {
        const QDateTime when = QDateTime::currentDateTime();
        QMetaObject::invokeMethod(
            owner_.data(),
            [o = owner_, name, args, when] {
                if (o)
                    o->log(syncLogLine(args.size() >= 2 ? textf(name, {args[0], args[1]})
                                                        : textf(name, {args.value(0)}),
                                       when));
            },
            Qt::QueuedConnection);
    }

private:
    void accept();
    struct LogCount {
        QElapsedTimer window;
        int lines = 0;
    };
    QPointer<TcpSyncServer> owner_;
    Config config_;
    net::BoundedTcpServer* server_ = nullptr;
    std::optional<QByteArray> package_;
    bool packageRead_ = false;
    QHash<QString, LogCount> logCounts_;
};

// One connection: a pass of the protocol after another until the peer goes, on the
// service's thread.
class TcpSyncServer::Session : public QObject {
public:
    Session(Core& core, QTcpSocket* socket)
        : QObject(&core), core_(core), socket_(socket), watch_(net::ConnectionWatch::of(socket)),
          peer_(peerOf(socket)),
          exchange_(core.config().secret, core.config().file, [&core] { return core.package(); }) {
        socket_->setParent(this);
        connect(socket_, &QTcpSocket::readyRead, this, &Session::onReadable);
        connect(socket_, &QTcpSocket::bytesWritten, this, &Session::writeMore);
        connect(socket_, &QTcpSocket::disconnected, this, [this] {
            core_.log(peer_, "SSyncDisconnected", {peer_});
            deleteLater();
        });
        connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            if (e != QAbstractSocket::RemoteHostClosedError)
                core_.log(peer_, "SSyncException", {peer_, socket_->errorString()});
        });
        core_.log(peer_, "SSyncConnected", {peer_});
        if (socket_->bytesAvailable() > 0)
            QMetaObject::invokeMethod(this, &Session::onReadable, Qt::QueuedConnection);
    }

    ~Session() override {
        // The socket goes with this session; its last signals find nobody.
        socket_->disconnect(this);
    }

private:
    // The package goes out in pieces as the peer takes them.
    static constexpr qint64 kWriteChunk = 256 * 1024;

    void writeMore() {
        if (!sending_)
            return;
        const QByteArray& data = exchange_.package();
        while (sent_ < data.size() && socket_->bytesToWrite() < kWriteChunk) {
            const qint64 n = qMin<qint64>(kWriteChunk, data.size() - sent_);
            socket_->write(data.constData() + sent_, n);
            sent_ += n;
        }
    }

    void onReadable() {
        if (socket_->state() != QAbstractSocket::ConnectedState)
            return;
        const qint64 arrived = socket_->bytesAvailable() - pending_;
        bool lineDone = false;
        while (socket_->canReadLine()) {
            QByteArray line = socket_->readLine(kMaxSyncLine + 2);
            if (!line.endsWith('\n') || ++lines_ > core_.config().maxLines) {
                socket_->abort();  // an endless line, or more lines than any exchange needs
                return;
            }
            lineDone = true;
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            handle(line);
            if (socket_->state() != QAbstractSocket::ConnectedState)
                return;
        }
        pending_ = socket_->bytesAvailable();
        if (pending_ > kMaxSyncLine) {
            socket_->abort();
            return;
        }
        // A line is one request: the pace rules see the part of a line still arriving.
        if (watch_) {
            if (lineDone)
                watch_->awaitRequest();
            if (pending_ > 0)
                watch_->received(lineDone ? pending_ : qMax<qint64>(arrived, 0));
        }
    }

    void handle(const QByteArray& line) {
        const SyncServerStep step = exchange_.onLine(line);
        if (step.log)
            core_.log(peer_, step.log, {peer_});
        if (!step.write.isEmpty())
            socket_->write(step.write);
        if (step.sendPackage) {
            sent_ = 0;
            sending_ = true;
            writeMore();
        } else if (!step.write.isEmpty() || step.close) {
            sending_ = false;
        }
        if (step.close)
            socket_->disconnectFromHost();
    }

    Core& core_;
    QTcpSocket* socket_;
    QPointer<net::ConnectionWatch> watch_;
    QString peer_;
    SyncServerExchange exchange_;
    qint64 sent_ = 0;
    bool sending_ = false;  // the package is going out
    qint64 pending_ = 0;  // bytes of a line not yet whole
    int lines_ = 0;
};

QString TcpSyncServer::Core::start(const QHostAddress& address, quint16 port, const Config& config,
                                   quint16* bound) {
    stop();
    config_ = config;
    server_ = new net::BoundedTcpServer(config.limits, nullptr);
    connect(server_, &QTcpServer::newConnection, this, &Core::accept);
    if (!server_->listen(address, port)) {
        const QString why = server_->errorString();
        delete server_;
        server_ = nullptr;
        return why.isEmpty() ? QStringLiteral("?") : why;
    }
    *bound = server_->serverPort();
    return {};
}

void TcpSyncServer::Core::accept() {
    while (QTcpSocket* s = server_->nextPendingConnection())
        new Session(*this, s);
}

TcpSyncServer::TcpSyncServer(QObject* parent) : QObject(parent) {
    core_ = new Core(*this);
    core_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("TcpSync"));
    thread_.start();
}

TcpSyncServer::~TcpSyncServer() {
    QMetaObject::invokeMethod(core_, [c = core_] { c->stop(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete core_;  // its thread has ended
}

void TcpSyncServer::log(const QString& line) {
    if (onLog)
        onLog(line);
}

bool TcpSyncServer::isActive() const {
    return boundPort_ != 0;
}

quint16 TcpSyncServer::serverPort() const {
    return boundPort_;
}

bool TcpSyncServer::setActive(bool active) {
    if (!active) {
        QMetaObject::invokeMethod(core_, [c = core_] { c->stop(); }, Qt::BlockingQueuedConnection);
        boundPort_ = 0;
        log(syncLogLine(text("SSyncClosed")));
        return true;
    }
    if (isActive())
        return true;
    if (secret.isEmpty()) {
        log(syncLogLine(text("SSyncNoSecret")));
        return false;
    }
    net::raiseDescriptorLimit();
    Core::Config config;
    config.secret = secret;
    config.file = onGetFile ? onGetFile() : QString();
    config.limits = limits;
    config.maxLines = maxLinesPerSession;
    config.maxLogLines = maxLogLinesPerPeer;
    const QHostAddress address(bindIP.isEmpty() ? QStringLiteral("0.0.0.0") : bindIP);
    QString why;
    quint16 bound = 0;
    // Opening a listener takes no time; the window is not held.
    QMetaObject::invokeMethod(
        core_, [&] { why = core_->start(address, port, config, &bound); },
        Qt::BlockingQueuedConnection);
    if (!why.isEmpty()) {
        log(syncLogLine(textf("SSyncListenFailed",
                              {QStringLiteral("%1:%2: %3").arg(address.toString()).arg(port).arg(why)})));
        return false;
    }
    boundPort_ = bound;
    log(syncLogLine(text("SSyncOpened")));
    log(syncLogLine(textf("SSyncListenAt", {QStringLiteral("%1:%2").arg(address.toString()).arg(bound)})));
    return true;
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
            if (!line.startsWith("digest:"))
                return fail(QStringLiteral("the data does not match its digest"));
            // The check and the write run on a worker; the answer "-ok" follows them.
            step_ = Step::Verify;
            timer_.stop();
            checkAndStorePackage(this, secret, "data", clientNonce_, serverNonce_, data_,
                                 line.mid(7), target_, [this](const QString& error) {
                                     if (!socket_ || step_ != Step::Verify)
                                         return;
                                     if (!error.isEmpty())
                                         return fail(error);
                                     log(textf("SSyncReceived",
                                               {QString::number(double(data_.size()) / 1024.0, 'f', 2)}));
                                     writeLine("-ok");
                                     socket_->flush();
                                     succeed();
                                 });
            return;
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
    data_.clear();
    end();
    Q_EMIT finished(true, QString());
}

}  // namespace vx::backup
