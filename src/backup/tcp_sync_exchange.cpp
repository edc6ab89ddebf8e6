#include "backup/tcp_sync_exchange.h"

#include "backup/package.h"
#include "backup/sync_auth.h"

namespace vx::backup {
namespace {

QByteArray syncLine(const QByteArray& text) {
    return text + "\r\n";
}

}  // namespace

SyncServerExchange::SyncServerExchange(QString secret, QString fileName,
                                       std::function<std::optional<QByteArray>()> package)
    : secret_(std::move(secret)), fileName_(std::move(fileName)), packageOf_(std::move(package)) {}

SyncServerStep SyncServerExchange::restart() {
    // A word that does not fit ends the pass; the next line starts a new one.
    state_ = State::Start;
    data_.clear();
    return {};
}

SyncServerStep SyncServerExchange::onLine(const QByteArray& line) {
    SyncServerStep step;
    switch (state_) {
    case State::Start:
        if (line.compare("syncdata", Qt::CaseInsensitive) != 0)
            return step;  // lines before "syncdata" are ignored one by one
        step.log = "SSyncRequest";
        step.write = syncLine("file");
        state_ = State::Auth;
        return step;
    case State::Auth: {
        const QByteArray nonce = line.startsWith("-auth:") ? line.mid(6) : QByteArray();
        if (!isNonceText(nonce) || secret_.isEmpty())
            return restart();
        clientNonce_ = nonce;
        serverNonce_ = makeNonce();
        step.write = syncLine("auth:" + serverNonce_ + ':' +
                              syncMac(secret_, "server", clientNonce_, serverNonce_));
        state_ = State::Proof;
        return step;
    }
    case State::Proof:
        if (!line.startsWith("-proof:") ||
            !sameMac(line.mid(7), syncMac(secret_, "client", clientNonce_, serverNonce_))) {
            step.log = "SSyncAuthFailed";
            step.close = true;
            state_ = State::Start;
            return step;
        }
        state_ = State::Name;
        return step;
    case State::Name: {
        if (line != "-filename" || fileName_.isEmpty() || !packageOf_)
            return restart();
        const std::optional<QByteArray> bytes = packageOf_();
        if (!bytes)
            return restart();
        data_ = *bytes;
        const QString bare = fileName_.section(u'/', -1);
        step.write = syncLine("filename:" + bare.toUtf8());
        state_ = State::Size;
        return step;
    }
    case State::Size:
        if (line != "-size")
            return restart();
        step.write = syncLine(QByteArray::number(data_.size()));
        state_ = State::Ready;
        return step;
    case State::Ready:
        if (line != "-ready")
            return restart();
        step.sendPackage = true;
        state_ = State::Digest;
        return step;
    case State::Digest:
        if (line != "-digest")
            return restart();
        step.write =
            syncLine("digest:" + syncMac(secret_, "data", clientNonce_, serverNonce_, data_));
        state_ = State::Ok;
        return step;
    case State::Ok:
        step.log = line == "-ok" ? "SSyncSent" : "SSyncSendFailed";
        restart();
        return step;
    }
    return step;
}

}  // namespace vx::backup
