// Protocols on the less common operations: the BARCO wall, which takes its power commands as
// HTTP JSON requests, and the Mitsubishi 70 series and VTRON DLP walls with extra wall
// actions.

#include "drivers/panels/action_protocols.h"

#include "drivers/panels/frame_rules.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace vx {

// --- BARCO ---------------------------------------------------------------------------------

BarcoLargeScr::BarcoLargeScr()
    : CatalogueScr({"TBARCO_LargeScr", "BARCO", "BARCO", "BARCO HTTP JSON 开关机协议"}) {
    power_ = kCapAll;
}

QByteArray BarcoLargeScr::getOpenCmd(const Rect&, bool, int, int&) {
    return "{action:{name:switchOn}}";
}

QByteArray BarcoLargeScr::getCloseCmd(const Rect&, bool, int, int&) {
    return "{action:{name:switchIdle}}";
}

QUrl BarcoLargeScr::actionsUrl(const QString& host, int port) {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    if (port > 0 && port <= 65535)
        url.setPort(port);
    url.setPath(QStringLiteral("/ol/wall/actions"));
    return url;
}

QByteArray BarcoLargeScr::sendDirect(const QString& host, int port, const QByteArray& cmd) {
    const QUrl url = actionsUrl(host, port);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(timeoutMs);
    std::unique_ptr<QNetworkReply> reply(manager.post(request, cmd));
    // The wait keeps the user interface alive; the time-out bounds it.
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(timeoutMs + 500);
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished()) {
        reply->abort();
        return {};
    }
    if (reply->error() != QNetworkReply::NoError)
        return {};
    return reply->readAll();
}

namespace {

// --- Mitsubishi 70 series ------------------------------------------------------------------

class Mitsubishi70Scr final : public CatalogueScr {
public:
    Mitsubishi70Scr()
        : CatalogueScr({"TMitsubishi70_LargeScr", "Mitsubishi70", "Mitsubishi 70Series", ""}) {
        delay_ = 800;
        power_ = kCapAll;
    }
    QByteArray getOpenCmd(const Rect&, bool, int, int&) override { return "00vP 1\r"; }
    QByteArray getCloseCmd(const Rect&, bool, int, int&) override { return "00vP 0\r"; }
    int getActionCount() const override { return 2; }
    LargeScrActionInfo getActionInfo(int index) const override {
        if (index == 0)
            return {QStringLiteral("拼接模式"), 46};
        return {QStringLiteral("中控矩阵"), 45};
    }
    QByteArray getActionCmd(int index, bool& send) override {
        send = true;
        return index == 0 ? "00Pinp 1 1\r" : "00Pinp 1 2\r";
    }
};

// --- VTRON DLP: BB BB BB BB 00 00 00 LN data DD DD DD DD ------------------------------------

QByteArray vtronDlpFrame(const QByteArray& data) {
    return frame::fill(4, 0xBB) + frame::bytes({0, 0, 0, static_cast<int>(data.size())}) + data +
           frame::fill(4, 0xDD);
}

class VtronDlpScr final : public FixedPowerScr {
public:
    VtronDlpScr()
        : FixedPowerScr({"TVTRONDLP_LargeScr", "VTRONDLP", "VTRON DLP", ""},
                        vtronDlpFrame(frame::bytes({0x03})), vtronDlpFrame(frame::bytes({0x05}))) {}
    // No extra action is offered.
};

}  // namespace

CatalogueList actionProtocols() {
    return {catalogueClass<BarcoLargeScr>(), catalogueClass<Mitsubishi70Scr>(),
            catalogueClass<VtronDlpScr>()};
}

}  // namespace vx
