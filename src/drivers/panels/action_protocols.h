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
    // POSTs cmd as JSON to http://host[:port]/ol/wall/actions (no port: the HTTP default);
    // `done` gets the answer's body, empty on any failure or after the time-out.
    void sendDirect(const QString& host, int port, const QByteArray& cmd, QObject* context,
                    std::function<void(const QByteArray&)> done) override;

    static QUrl actionsUrl(const QString& host, int port);
    int timeoutMs = kDefaultTimeoutMs;

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
};

}  // namespace vx
