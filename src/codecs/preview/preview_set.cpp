/*
 * Turns a list of addresses or a server's JSON reply into stream managers and funnels their
 * signals into one owner callback. start() drops the old managers, then either builds the new ones
 * at once or sends an HTTP request whose answer builds them later in onConfigReply(). Every
 * manager comes from newManager(), which wires its signals before a URL is set. The pending_
 * pointer marks the one request whose answer still counts, and active_ carries the on/off state
 * over to managers that arrive late.
 */
#include "codecs/preview/preview_set.h"

#include "foundation/text/bounded_json.h"

#include "foundation/device/monotonic_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace vx::codecs {

std::optional<std::vector<PreviewStreamConfig>> parsePreviewServerConfig(const QByteArray& body,
                                                                         const QString& quality) {
    const std::optional<QJsonDocument> doc = readBoundedJson(body);
    if (!doc || !doc->isArray())
        return std::nullopt;
    std::vector<PreviewStreamConfig> out;
    for (const QJsonValue& v : doc->array()) {
        // An element that is not an object reads as an empty one, so it has no channels and is
        // skipped instead of failing the whole body.
        const QJsonObject o = v.toObject();
        const QString url = o.value(QLatin1String("url")).toString();
        if (!url.contains(quality))
            continue;
        const QJsonArray channels = o.value(QLatin1String("channels")).toArray();
        if (channels.isEmpty())
            continue;
        PreviewStreamConfig stream;
        stream.url = url;
        for (const QJsonValue& c : channels)
            stream.channels.append(c.toInt());
        out.push_back(std::move(stream));
    }
    return out;
}

PreviewSet::PreviewSet(ManagerFactory factory, QObject* parent)
    : QObject(parent), factory_(std::move(factory)), clock_([] { return steadyClock().nowMs(); }) {}

PreviewSet::~PreviewSet() {
    // abort() emits finished() at once, so the reply is disconnected first; otherwise
    // onConfigReply() would run on an object being destroyed.
    if (pending_) {
        pending_->disconnect(this);
        pending_->abort();
    }
}

QString PreviewSet::configUrl(const QString& host) const {
    return QStringLiteral("http://%1:%2/darwin/service/previewConfig/config")
        .arg(host)
        .arg(serverPort);
}

InputPreviewMgr& PreviewSet::newManager() {
    auto mgr = factory_ ? factory_() : std::make_unique<InputPreviewMgr>();
    InputPreviewMgr* m = mgr.get();
    connect(m, &InputPreviewMgr::connected, this, [this] { notify(Connected); });
    connect(m, &InputPreviewMgr::disconnected, this, [this] { notify(Disconnected); });
    connect(m, &InputPreviewMgr::log, this, &PreviewSet::log);
    connect(m, &InputPreviewMgr::preview, this, [this] {
        const qint64 now = clock_();
        // The gap is shared by all managers. With previews at 1000, 1030 and 1050 ms, the first
        // notifies, the second is dropped (30 < 50) and the third notifies. notified_ lets the
        // very first one through whatever the clock reads, and abs() keeps a clock that jumps far
        // back from blocking notifications.
        if (notified_ && std::abs(now - lastNotify_) < kNotifyGapMs)
            return;
        notified_ = true;
        lastNotify_ = now;
        notify(NewTiles);
    });
    managers_.push_back(std::move(mgr));
    return *m;
}

void PreviewSet::notify(int code) {
    if (callback_)
        callback_(code);
}

void PreviewSet::start(int mode, const QString& host, const QStringList& urls, Callback callback) {
    mode_ = mode;
    host_ = host;
    callback_ = std::move(callback);
    // A request from an earlier start() must not add its managers to the new set, so it is
    // disconnected before the abort and then forgotten.
    if (pending_) {
        pending_->disconnect(this);
        pending_->abort();
        pending_->deleteLater();
        pending_ = nullptr;
    }
    managers_.clear();
    if (mode == 0)
        loadFromList(urls);
    else if (mode == 1)
        loadFromServer();
}

void PreviewSet::loadFromList(const QStringList& urls) {
    if (!urls.isEmpty()) {
        for (const QString& line : urls) {
            // Only the first '=' separates name and address, so later ones, as in a query string,
            // stay in the address. A line without '=' still gets a manager, with an empty URL.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            InputPreviewMgr& m = newManager();
            m.reconnectFactor = 1;
            m.setUrl(eq < 0 ? QString() : line.mid(eq + 1));
        }
        return;
    }
    InputPreviewMgr& m = newManager();
    if (host_.contains(QLatin1String("1.h264"))) {
        m.reconnectFactor = 1;
        m.frameDelay = 200;
    } else {
        m.reconnectFactor = 4;
    }
    m.setUrl(host_);
}

void PreviewSet::loadFromServer() {
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(configUrl(host_))};
    // A timeout ends the request with an error, so it reaches onConfigReply() and is reported
    // through configLoaded(false, ...).
    request.setTransferTimeout(configTimeoutMs);
    pending_ = network_->get(request);
    QNetworkReply* reply = pending_;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onConfigReply(reply); });
}

void PreviewSet::onConfigReply(QNetworkReply* reply) {
    reply->deleteLater();
    // A reply that is no longer the current request is only freed; its content is ignored.
    if (reply != pending_)
        return;
    pending_ = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        const QString why = reply->errorString();
        Q_EMIT log(
            QStringLiteral("Preview configuration %1: %2").arg(reply->url().toString(), why));
        Q_EMIT configLoaded(false, why);
        return;
    }
    const QByteArray body = reply->readAll();
    // An empty body counts as a successful read with no streams, whereas a body that is not a JSON
    // array is reported as a failure.
    if (body.isEmpty()) {
        Q_EMIT configLoaded(true, QString());
        return;
    }
    const auto streams = parsePreviewServerConfig(body, quality);
    if (!streams) {
        const QString why = QStringLiteral("not a JSON array");
        Q_EMIT log(
            QStringLiteral("Preview configuration %1: %2").arg(reply->url().toString(), why));
        Q_EMIT configLoaded(false, why);
        return;
    }
    for (const PreviewStreamConfig& s : *streams) {
        InputPreviewMgr& m = newManager();
        m.setUrl(s.url);
        m.setChannels(s.channels);
        // setActive() may have been called while the request was under way, when there were no
        // managers to receive it; the remembered state is applied here.
        if (active_)
            m.setActive(true);
    }
    Q_EMIT configLoaded(true, QString());
}

void PreviewSet::setActive(bool active) {
    active_ = active;
    for (auto& m : managers_)
        m->setActive(active);
}

InputPreviewItem* PreviewSet::findItem(int input, int subIndex, int split) {
    // Managers are asked in creation order, and the first one that knows the tile wins.
    for (auto& m : managers_)
        if (InputPreviewItem* t = m->findTile(input, subIndex, split))
            return t;
    return nullptr;
}

}  // namespace vx::codecs
