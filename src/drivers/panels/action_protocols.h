#pragma once
// The BARCO wall: power commands delivered as HTTP JSON requests by the protocol itself.

#include "drivers/panels/catalogue_scr.h"

#include <QUrl>
#include <memory>

class QNetworkAccessManager;

namespace vx {

class BarcoLargeScr final : public CatalogueScr {
public:
    static constexpr int kDefaultTimeoutMs = 5000;

    BarcoLargeScr();
    ~BarcoLargeScr() override;
    bool hasOwnTransport() const override { return true; }
    QByteArray getOpenCmd(const Rect& rect, bool all, int index, int& count) override;
    QByteArray getCloseCmd(const Rect& rect, bool all, int index, int& count) override;
    // How long after the time-out a request that went out is kept for its late answer.
    static constexpr int kDefaultLateAnswerMs = 60000;

    // POSTs cmd as JSON to http://host[:port]/ol/wall/actions (no port: the HTTP default);
    // `done` gets the answer's body, empty on any failure or after the time-out. A request
    // that went out (the wall may have taken it) and got no answer is unconfirmed; one that
    // never connected, or that the wall answered with an HTTP error, is not.
    void sendDirect(const QString& host, int port, const QByteArray& cmd, QObject* context,
                    std::function<void(const DirectReply&)> done,
                    std::function<void(const QByteArray&)> late = {}) override;

    static QUrl actionsUrl(const QString& host, int port);
    int timeoutMs = kDefaultTimeoutMs;
    int lateAnswerMs = kDefaultLateAnswerMs;

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
};

}  // namespace vx
