#pragma once
// The console's input preview: one mosaic manager per stream, built from a list of
// addresses or from the configuration a preview server publishes, started and stopped
// together. It tells its owner through one callback that a stream connected (1),
// disconnected (2) or that new tiles are ready (3, at most once per 50 ms whatever the
// number of streams), and finds the tile picture of an input.

#include "codecs/preview/input_preview_mgr.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace vx::codecs {

// One stream of a preview server's configuration.
struct PreviewStreamConfig {
    QString url;
    QList<int> channels;
};

// The streams of a configuration body (a JSON array of {"url", "channels"}) whose URL
// contains the quality word and which name at least one channel; nullopt when the body is no
// JSON array.
std::optional<std::vector<PreviewStreamConfig>> parsePreviewServerConfig(const QByteArray& body,
                                                                         const QString& quality);

class PreviewSet : public QObject {
    Q_OBJECT
public:
    enum Code { Connected = 1, Disconnected = 2, NewTiles = 3 };
    static constexpr int kNotifyGapMs = 50;

    using ManagerFactory = std::function<std::unique_ptr<InputPreviewMgr>()>;
    using Callback = std::function<void(int code)>;
    using Clock = std::function<qint64()>;

    explicit PreviewSet(ManagerFactory factory = {}, QObject* parent = nullptr);
    ~PreviewSet() override;

    QString quality = QStringLiteral("low");
    int serverPort = 8080;       // the preview server's web port
    int configTimeoutMs = 5000;  // the configuration request gives up after this

    // Mode 0: the address list (lines name=address) or, without one, the host itself;
    // mode 1: the preview server at `host`. Earlier managers are dropped; the new ones are
    // not started. In mode 1 the managers follow when the configuration arrives.
    void start(int mode, const QString& host, const QStringList& urls, Callback callback);
    void setActive(bool active);
    bool active() const { return active_; }
    InputPreviewItem* findItem(int input, int subIndex, int split);

    int mode() const { return mode_; }
    QString host() const { return host_; }
    const std::vector<std::unique_ptr<InputPreviewMgr>>& managers() const { return managers_; }
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // The configuration address for a host.
    QString configUrl(const QString& host) const;

Q_SIGNALS:
    void log(const QString& text);
    // The preview server's configuration was read (ok) or could not be (with the reason).
    void configLoaded(bool ok, const QString& error);

private:
    InputPreviewMgr& newManager();
    void loadFromList(const QStringList& urls);
    void loadFromServer();
    void onConfigReply(QNetworkReply* reply);
    void notify(int code);

    ManagerFactory factory_;
    std::vector<std::unique_ptr<InputPreviewMgr>> managers_;
    int mode_ = 0;
    QString host_;
    Callback callback_;
    qint64 lastNotify_ = 0;
    bool notified_ = false;
    bool active_ = false;
    Clock clock_;
    QNetworkAccessManager* network_ = nullptr;
    QNetworkReply* pending_ = nullptr;
};

}  // namespace vx::codecs
