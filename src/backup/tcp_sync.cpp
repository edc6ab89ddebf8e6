/*
 * Serves a package file over TCP to peers that go through a line-based exchange, and fetches such
 * a package as a client. Both sides keep an outer object on the owner's thread and a worker on a
 * thread of its own; requests go to the worker as queued or blocking calls, and log lines,
 * progress and results come back queued. On the server the worker holds the listener and a session
 * per connection, and its log lines pass a per-peer allowance and then a shared queue emptied by a
 * timer. On the client a generation number ties results to the fetch that is still wanted.
 */
#include "backup/tcp_sync.h"

#include "backup/backup_texts.h"
#include "backup/package.h"
#include "backup/sync_auth.h"
#include "backup/sync_log.h"
#include "backup/tcp_sync_exchange.h"
#include "foundation/app/file_io.h"
#include "foundation/delphi/date_time.h"
#include "foundation/net/descriptor_reserve.h"
#include "foundation/net/socket_drop.h"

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

// Both values go into a single arg() call, so a "%1" within the text stays as it is.
QString syncLogLine(const QString& text, const QDateTime& now) {
    // Digits only: the same stamp in both languages, whatever the machine's locale.
    return QStringLiteral("[%1]:%2").arg(
        formatDelphiDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), now), text);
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
        // Must not be null once a session runs, since throttle() dereferences it; setActive()
        // makes one when the owner has set none.
        std::shared_ptr<net::FailureThrottle> throttle;
    };
    Core(TcpSyncServer& owner, std::shared_ptr<SyncLogQueue> queue)
        : owner_(&owner), queue_(std::move(queue)) {}
    // After an earlier stop() this finds no server, no sessions and a fresh allowance, so the
    // destructor may run once the service's thread has ended.
    ~Core() override { stop(); }

    // On the service's thread.
    QString start(const QHostAddress& address, quint16 port, const Config& config, quint16* bound);
    // Closes the listener first so that no new session appears while the old ones are deleted. It
    // has to run on the service's thread while that thread lives, because the sockets belong
    // there. Calling it with nothing open is fine; start() does so each time.
    void stop() {
        if (server_) {
            server_->close();
            delete server_;
            server_ = nullptr;
        }
        // The sessions are children of this object and go with their sockets.
        const QList<QObject*> sessions = children();
        // The loop walks a copy of the child list, since each delete takes an entry out of the
        // real one.
        for (QObject* o : sessions)
            delete o;
        // Forgetting the bytes makes the next opening read the file anew.
        package_.reset();
        packageRead_ = false;
        // The counts would be lost with the allowance replaced below, so they are told now.
        for (const auto& [peer, lines] : allowance_.takeLeftOut())
            post("SSyncLogLeftOut", {peer, QString::number(lines)});
        allowance_ = PeerLogAllowance(config_.maxLogLines);
    }

    const Config& config() const { return config_; }
    // The package's bytes, read once per opening and shared by every session.
    std::optional<QByteArray> package() {
        // Set before the read, so a failed read is remembered too: until the next stop() sessions
        // get no package, and the file is not tried again.
        if (!packageRead_) {
            packageRead_ = true;
            package_ = config_.file.isEmpty() ? std::nullopt
                                              : readWholeFile(config_.file, kMaxSyncBytes);
        }
        return package_;
    }
    // A log line about a peer, within the peer's allowance for the minute (`always`: a line
    // that is never left out). The text is looked up on the owning thread (the language
    // lives there).
    void log(const QString& peer, const char* name, const QStringList& args, bool always = false) {
        // The order matters to the reader of the log: first what was left out in the earlier
        // minute, then the notice that lines are now being left out, then the line itself.
        const PeerLogAllowance::Decision d = allowance_.admit(peer, always);
        if (d.leftOut > 0)
            post("SSyncLogLeftOut", {peer, QString::number(d.leftOut)});
        if (d.mute)
            post("SSyncLogMuted", {peer});
        if (d.write)
            post(name, args, always);
    }
    net::FailureThrottle& throttle() { return *config_.throttle; }
    // The text is looked up when the owner takes the line.
    void post(const char* name, const QStringList& args, bool always = false) {
        // add() answers true when no lines were waiting, so a burst of lines costs the owner's
        // thread one queued call rather than one per line. The time is taken here, on the
        // service's thread, and not when the line is shown.
        if (queue_->add({name, args, QDateTime::currentDateTime()}, always))
            QMetaObject::invokeMethod(
                owner_.data(),
                [o = owner_] {
                    if (o)
                        o->logSoon();
                },
                Qt::QueuedConnection);
    }

private:
    void accept();
    QPointer<TcpSyncServer> owner_;
    std::shared_ptr<SyncLogQueue> queue_;
    Config config_;
    net::BoundedTcpServer* server_ = nullptr;
    std::optional<QByteArray> package_;
    bool packageRead_ = false;
    PeerLogAllowance allowance_;
};

// One connection: a pass of the protocol after another until the peer goes, on the
// service's thread.
class TcpSyncServer::Session : public QObject {
public:
    // Being a child of the core is what lets stop() find and delete the session. The exchange gets
    // the package and the throttle's hold through callbacks, so both are asked for when the
    // exchange needs them and not at connection time.
    Session(Core& core, QTcpSocket* socket)
        : QObject(&core), core_(core), socket_(socket), watch_(net::ConnectionWatch::of(socket)),
          peer_(peerOf(socket)),
          address_(socket->peerAddress()),
          exchange_(core.config().secret, core.config().file, [&core] { return core.package(); },
                    [this] { return core_.throttle().holdOf(address_); }) {
        // Takes the socket over from the listener, so that it lives and dies with this session.
        socket_->setParent(this);
        connect(socket_, &QTcpSocket::readyRead, this, &Session::onReadable);
        connect(socket_, &QTcpSocket::bytesWritten, this, &Session::writeMore);
        // A peer that leaves while its proof is still awaited gets a line of its own before the
        // usual one. deleteLater() is needed because the socket, a child of this session, is still
        // emitting the signal.
        connect(socket_, &QTcpSocket::disconnected, this, [this] {
            if (exchange_.awaitsProof())
                core_.log(peer_, "SSyncNoProof", {peer_});
            core_.log(peer_, "SSyncDisconnected", {peer_});
            deleteLater();
        });
        // The peer closing the connection is the normal end and is told by the disconnect line
        // alone.
        connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            if (e != QAbstractSocket::RemoteHostClosedError)
                core_.log(peer_, "SSyncException", {peer_, socket_->errorString()});
        });
        core_.log(peer_, "SSyncConnected", {peer_});
        // Bytes that came before the signals were connected may raise no further readyRead, so
        // they are handled by a queued call once construction is over.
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

    // Runs again on each bytesWritten until the package is handed over. A 600 KiB package goes out
    // as 256, 256 and 88 KiB; a piece is added only while less than 256 KiB waits, so the socket's
    // buffer stays under 512 KiB. sent_ counts what was given to the socket, not what the peer has
    // received.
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
        // Only the new bytes: with 40 left over from last time and 100 available now, 60 have
        // arrived.
        const qint64 arrived = socket_->bytesAvailable() - pending_;
        bool lineDone = false;
        while (socket_->canReadLine()) {
            // The two extra bytes leave room for CR and LF after a line of full length. A longer
            // line comes back without its "\n" and is refused below.
            QByteArray line = socket_->readLine(kMaxSyncLine + 2);
            // lines_ runs over the whole connection, not one pass: with a limit of 256 the 257th
            // line aborts it.
            if (!line.endsWith('\n') || ++lines_ > core_.config().maxLines) {
                socket_->abort();  // an endless line, or more lines than any exchange needs
                return;
            }
            lineDone = true;
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            handle(line);
            // handle() may have begun closing the connection; lines already received after that
            // one are not answered.
            if (socket_->state() != QAbstractSocket::ConnectedState)
                return;
        }
        // What remains is the start of a line without its end. It stays in the socket, and
        // remembering its size keeps it from being counted as new next time.
        pending_ = socket_->bytesAvailable();
        if (pending_ > kMaxSyncLine) {
            socket_->abort();
            return;
        }
        // A line is one request: the pace rules see the part of a line still arriving.
        if (watch_) {
            // A finished line starts a new wait, after which just the beginning of the next line
            // counts. If 15 bytes follow the finished line, 15 are reported; with no line
            // finished, the newly arrived bytes are.
            if (lineDone)
                watch_->awaitRequest();
            if (pending_ > 0)
                watch_->received(lineDone ? pending_ : qMax<qint64>(arrived, 0));
        }
    }

    // Carries out one step of the exchange in a fixed order: the throttle learns of a failed or
    // proved attempt, the log is told, the answer is written, then the package follows. The answer
    // has to come before the package, as both share one stream.
    void handle(const QByteArray& line) {
        const SyncServerStep step = exchange_.onLine(line);
        if (step.failed)
            core_.throttle().failed(address_);
        if (step.proved)
            core_.throttle().succeeded(address_);
        if (step.log) {
            // A package sent is always told.
            const bool success = qstrcmp(step.log, "SSyncSent") == 0;
            core_.log(peer_, step.log,
                      step.logArg.isEmpty() ? QStringList{peer_} : QStringList{peer_, step.logArg},
                      success);
        }
        if (!step.write.isEmpty())
            socket_->write(step.write);
        if (step.sendPackage) {
            // Starting from 0 lets a later pass on the same connection send the whole package
            // again.
            sent_ = 0;
            sending_ = true;
            writeMore();
        } else if (!step.write.isEmpty() || step.close) {
            // Another answer or a close ends the package's sending, so a later bytesWritten adds
            // no more of it. A step with neither leaves it going.
            sending_ = false;
        }
        // Qt first sends what is still buffered, so a final answer is not cut off.
        if (step.close)
            socket_->disconnectFromHost();
    }

    Core& core_;
    QTcpSocket* socket_;
    QPointer<net::ConnectionWatch> watch_;
    QString peer_;
    QHostAddress address_;
    SyncServerExchange exchange_;
    qint64 sent_ = 0;
    bool sending_ = false;  // the package is going out
    qint64 pending_ = 0;  // bytes of a line not yet whole
    int lines_ = 0;
};

// Returns an empty string on success and otherwise the reason, with "?" put in for a missing one
// so that a failure never looks like success. `bound` is set only on success and gives the real
// port, which matters when port 0 let the system choose.
QString TcpSyncServer::Core::start(const QHostAddress& address, quint16 port, const Config& config,
                                   quint16* bound) {
    stop();
    config_ = config;
    allowance_ = PeerLogAllowance(config.maxLogLines);
    // Created without a parent, so that stop() does not meet it again among the children it
    // deletes as sessions.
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
    // One newConnection signal may stand for several waiting connections, so all of them are
    // taken.
    while (QTcpSocket* s = server_->nextPendingConnection())
        new Session(*this, s);
}

TcpSyncServer::TcpSyncServer(QObject* parent)
    : QObject(parent), logQueue_(std::make_shared<SyncLogQueue>()) {
    logTimer_.setSingleShot(true);
    logTimer_.setInterval(kSyncLogBatchMs);
    connect(&logTimer_, &QTimer::timeout, this, &TcpSyncServer::takeLog);
    // The core has no parent, since Qt does not move an object with a parent to another thread;
    // the destructor deletes it by hand.
    core_ = new Core(*this, logQueue_);
    core_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("TcpSync"));
    thread_.start();
}

TcpSyncServer::~TcpSyncServer() {
    // Blocks until the listener and sessions are gone, and must come before quit(), because the
    // call needs the thread's running event loop. Destroying the server from its own service
    // thread would wait forever.
    QMetaObject::invokeMethod(core_, [c = core_] { c->stop(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete core_;  // its thread has ended
}

void TcpSyncServer::log(const QString& line) {
    if (onLog)
        onLog(line);
}

// A running timer is not started again, so a steady stream of lines cannot keep putting off the
// batch.
void TcpSyncServer::logSoon() {
    if (!logTimer_.isActive())
        logTimer_.start();
}

void TcpSyncServer::takeLog() {
    // setActive() also calls this directly, and the lines are then taken early; a timer still
    // running would have nothing left to do.
    logTimer_.stop();
    logQueue_->deliver([this](const QString& text, const QDateTime& when) { log(syncLogLine(text, when)); });
}

// The bound port doubles as the state: it is nonzero exactly while the service is open.
bool TcpSyncServer::isActive() const {
    return boundPort_ != 0;
}

quint16 TcpSyncServer::serverPort() const {
    return boundPort_;
}

// An empty or blank text means all IPv4 addresses, while no value means the text is not an
// address. Host names are not looked up, so "localhost" gives no value.
std::optional<QHostAddress> TcpSyncServer::bindAddressOf(const QString& bindIP) {
    const QString text = bindIP.trimmed();
    if (text.isEmpty())
        return QHostAddress(QHostAddress::AnyIPv4);
    QHostAddress address;
    if (!address.setAddress(text))
        return std::nullopt;
    return address;
}

bool TcpSyncServer::setActive(bool active) {
    if (!active) {
        QMetaObject::invokeMethod(core_, [c = core_] { c->stop(); }, Qt::BlockingQueuedConnection);
        boundPort_ = 0;
        takeLog();  // what the callers did is told before the service closes
        log(syncLogLine(text("SSyncClosed")));
        return true;
    }
    // The settings are copied into the core at opening, so changes to them take effect only after
    // closing and opening again.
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
    logQueue_->setPerBatch(maxLogLinesPerBatch);
    // A throttle given by the owner keeps its counts from one opening to the next; one made here
    // starts empty each time.
    config.throttle = throttle ? throttle : std::make_shared<net::FailureThrottle>();
    // A mistyped address opens nothing: it never falls back to every address.
    const std::optional<QHostAddress> named = bindAddressOf(bindIP);
    if (!named) {
        log(syncLogLine(textf("SSyncBadBindIP", {bindIP.trimmed()})));
        return false;
    }
    const QHostAddress address = *named;
    // Both are filled in on the service's thread through references, which is sound only because
    // the call below blocks until start() has returned.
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

namespace {

// Has to run on the owner's thread, where the language lives; the fetch therefore sends names and
// arguments instead of finished text. Without a name the plain text is shown, and arguments past
// the second are ignored.
QString shownSyncText(const SyncText& t) {
    if (!t.name)
        return t.plain;
    if (t.args.size() >= 2)
        return textf(t.name, {t.args[0], t.args[1]});
    return t.args.isEmpty() ? text(t.name) : textf(t.name, {t.args[0]});
}

}  // namespace

// One fetch at a time on the client's thread: the connection, the exchange's lines, the
// package's bytes read straight into their place, the check and the file. What the owning
// thread sees is posted to it: log lines, progress and the end, each with the fetch's number.
class TcpSyncClient::Fetch : public QObject {
public:
    struct Params {
        QString host;
        quint16 port = 0;
        QString secret;
        int timeoutMs = 0;
        QString target;
        quint64 generation = 0;
    };
    explicit Fetch(TcpSyncClient& owner) : owner_(&owner) {
        timer_.setSingleShot(true);
        // One timer covers both phases: before the connection stands it means nobody was reached,
        // afterwards that the peer fell silent.
        connect(&timer_, &QTimer::timeout, this, [this] {
            fail({connected_ ? "SSyncNoAnswer" : "SSyncNoConnection", {}, {}});
        });
    }
    ~Fetch() override { stop(); }

    // Ends whatever fetch is still running and resets the state left by it. The socket is created
    // here, not in the constructor, so that it belongs to the fetch's thread.
    void start(const Params& p) {
        stop();
        params_ = p;
        exchange_ = std::make_unique<SyncClientExchange>(p.secret);
        data_ = QByteArray();
        size_ = got_ = 0;
        receiving_ = connected_ = false;
        lines_ = 0;
        socket_ = new QTcpSocket(this);
        // The socket keeps at most this much unread: the rest waits in the system's buffers.
        socket_->setReadBufferSize(kReadChunk);
        connect(socket_, &QTcpSocket::connected, this, [this] {
            connected_ = true;
            timer_.start(params_.timeoutMs);
            socket_->write(exchange_->start());
        });
        connect(socket_, &QTcpSocket::readyRead, this, &Fetch::onReadable);
        // Told in the operator's words; the network's own follow in the log.
        connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            if (!socket_)
                return;
            // Built before fail(), which lets go of the socket and with it the error's text.
            const SyncText detail{
                "SSyncException",
                {QStringLiteral("%1:%2").arg(params_.host).arg(params_.port), socket_->errorString()},
                {}};
            fail({!connected_ ? "SSyncNoConnection" : receiving_ ? "SSyncAnswerCut" : "SSyncNoAnswer",
                  {}, {}});
            post(detail);
        });
        timer_.start(p.timeoutMs);
        socket_->connectToHost(p.host, p.port);
    }

    // Ends the running fetch without a word to the owner.
    void stop() {
        timer_.stop();
        data_ = QByteArray();
        dropSocket(socket_, this);
    }

private:
    static constexpr qint64 kReadChunk = 1024 * 1024;
    // Lines a whole fetch needs are a handful; more is not this protocol.
    static constexpr int kMaxLines = 64;

    void onReadable() {
        if (!socket_)
            return;
        // Starts the wait anew whenever data arrives, so timeoutMs limits the silence between
        // arrivals and not the length of the whole fetch.
        timer_.start(params_.timeoutMs);
        // fail() and the end of a fetch let go of the socket, so it is tested again on each turn.
        while (socket_) {
            if (receiving_) {
                // Straight into the package's place: each byte is copied once.
                const qint64 n = socket_->read(data_.data() + got_, size_ - got_);
                if (n <= 0)
                    return;
                got_ += n;
                reportProgress(false);
                if (got_ < size_)
                    continue;
                // Back to reading lines: the digest is checked later, when a step of the exchange
                // asks for it.
                receiving_ = false;
                reportProgress(true);
                socket_->write(exchange_->packageReceived());
                continue;
            }
            if (!socket_->canReadLine()) {
                if (socket_->bytesAvailable() > kMaxSyncLine)
                    fail({"SSyncEndlessLine", {}, {}});
                return;
            }
            QByteArray line = socket_->readLine(kMaxSyncLine + 2);
            if (!line.endsWith('\n'))
                return fail({"SSyncEndlessLine", {}, {}});
            // Counts the lines of the whole fetch, package bytes aside: the 65th ends it.
            if (++lines_ > kMaxLines)
                return fail({"SSyncTooManyLines", {}, {}});
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            const SyncClientStep step = exchange_->onLine(line);
            // Posted before the failure is handled, so the log line reaches the owner ahead of the
            // result.
            if (!step.log.isEmpty())
                post(step.log);
            if (step.failed)
                return fail(step.error);
            if (!step.write.isEmpty())
                socket_->write(step.write);
            // From here the stream holds raw bytes instead of lines. The buffer may start
            // uninitialised because receiving ends only once got_ has reached size_, so each byte
            // has been overwritten by then.
            if (step.packageBytes > 0) {
                size_ = step.packageBytes;
                got_ = 0;
                data_ = QByteArray(size_, Qt::Uninitialized);
                receiving_ = true;
                lastProgress_.start();
            }
            if (step.checkDigest)
                return checkAndStore();
        }
    }

    void checkAndStore() {
        // On this thread: the window goes on meanwhile.
        timer_.stop();
        // The digest comes before the file: a package that does not match never touches the
        // target.
        if (!exchange_->matches(data_))
            return fail({"SSyncDigestMismatch", {}, {}});
        if (!writeFileAtomic(params_.target, data_))
            return fail({"SRestoreCannotWrite", {params_.target}, {}});
        // Shown in KiB with two decimals: 2560 bytes give "2.50".
        post({"SSyncReceived", {QString::number(double(data_.size()) / 1024.0, 'f', 2)}, {}});
        if (socket_) {
            // The peer hears that all went well only after the file is stored. The flush hands the
            // line to the system now, since end() drops the socket right after.
            socket_->write(exchange_->okLine());
            socket_->flush();
        }
        end(true, {});
    }

    // Reports at most once in 100 ms, except that the last report always goes out so the owner
    // sees the full size. The numbers are copied into the call, as the fields go on changing on
    // this thread.
    void reportProgress(bool last) {
        if (!last && lastProgress_.isValid() && lastProgress_.elapsed() < 100)
            return;
        lastProgress_.start();
        const quint64 gen = params_.generation;
        QMetaObject::invokeMethod(
            owner_.data(),
            [o = owner_, gen, got = got_, size = size_] {
                if (o && o->busy_ && o->generation_ == gen)
                    Q_EMIT o->progress(got, size);
            },
            Qt::QueuedConnection);
    }

    // Unlike progress and results, log lines are not checked against the generation, so those of a
    // cancelled fetch still appear.
    void post(const SyncText& t) {
        QMetaObject::invokeMethod(
            owner_.data(),
            [o = owner_, t] {
                if (o)
                    o->log(shownSyncText(t));
            },
            Qt::QueuedConnection);
    }

    // Without a socket the fetch is already over, so a second failure reports nothing.
    void fail(const SyncText& why) {
        if (!socket_)
            return;
        end(false, why);
    }

    // Queued after the log lines posted before it, so the owner sees those first. On success `why`
    // is empty and gives an empty error text.
    void end(bool ok, const SyncText& why) {
        stop();
        const quint64 gen = params_.generation;
        QMetaObject::invokeMethod(
            owner_.data(),
            [o = owner_, gen, ok, why] {
                if (o)
                    o->deliver(gen, ok, shownSyncText(why));
            },
            Qt::QueuedConnection);
    }

    QPointer<TcpSyncClient> owner_;
    Params params_;
    QTcpSocket* socket_ = nullptr;
    QTimer timer_{this};  // a child, so it moves to the fetch's thread with it
    std::unique_ptr<SyncClientExchange> exchange_;
    QByteArray data_;
    qint64 size_ = 0;
    qint64 got_ = 0;
    bool receiving_ = false;
    bool connected_ = false;
    int lines_ = 0;
    QElapsedTimer lastProgress_;
};

TcpSyncClient::TcpSyncClient(QObject* parent) : QObject(parent) {
    fetch_ = new Fetch(*this);
    fetch_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("TcpSyncFetch"));
    thread_.start();
}

TcpSyncClient::~TcpSyncClient() {
    // The fetch goes on its own thread (its socket aborted) as that thread ends; a check or
    // file write under way ends first.
    fetch_->deleteLater();
    thread_.quit();
    thread_.wait();
}

void TcpSyncClient::log(const QString& text) {
    if (onLog)
        onLog(syncLogLine(text));
}

// False means only that another fetch is running. A missing secret is reported through finished()
// from the event loop, after this call has returned, so callers handle it like other failures.
bool TcpSyncClient::fetchFile(const QString& targetFile) {
    if (busy_)
        return false;
    if (secret.isEmpty()) {
        QTimer::singleShot(0, this, [this] { Q_EMIT finished(false, text("SSyncNoSecret")); });
        return true;
    }
    busy_ = true;
    Fetch::Params p;
    p.host = host;
    p.port = port;
    p.secret = secret;
    p.timeoutMs = timeoutMs;
    p.target = targetFile;
    // The settings travel as a copy with a new number, so changing them during a fetch has no
    // effect on it.
    p.generation = ++generation_;
    QMetaObject::invokeMethod(fetch_, [f = fetch_, p] { f->start(p); }, Qt::QueuedConnection);
    return true;
}

void TcpSyncClient::cancel() {
    if (!busy_)
        return;
    ++generation_;  // what the fetch still sends is dropped
    busy_ = false;
    // Queued before finished() is emitted, so if a slot starts a new fetch at once, its start()
    // runs after this stop() and is not ended by it.
    QMetaObject::invokeMethod(fetch_, [f = fetch_] { f->stop(); }, Qt::QueuedConnection);
    Q_EMIT finished(false, text("SSyncCancelled"));
}

// Drops results nobody waits for. If fetch 7 is cancelled the number becomes 8 and the next fetch
// gets 9, so a late result of 7 does not end fetch 9.
void TcpSyncClient::deliver(quint64 generation, bool ok, const QString& error) {
    if (!busy_ || generation != generation_)
        return;
    // Cleared before the signal, so a slot may call fetchFile() again right away.
    busy_ = false;
    Q_EMIT finished(ok, error);
}

}  // namespace vx::backup
