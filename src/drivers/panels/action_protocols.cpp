// Protocols on the less common operations: the BARCO wall, which takes its power commands as
// HTTP JSON requests, and the Mitsubishi 70 series and VTRON DLP walls with extra wall
// actions.

#include "drivers/panels/action_protocols.h"

#include "drivers/panels/frame_rules.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace vx {

// --- BARCO ---------------------------------------------------------------------------------

BarcoLargeScr::BarcoLargeScr()
    : CatalogueScr({"TBARCO_LargeScr", "BARCO", "BARCO", "BARCO HTTP JSON 开关机协议"}) {
    power_ = kCapAll;
}

BarcoLargeScr::~BarcoLargeScr() = default;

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

void BarcoLargeScr::sendDirect(const QString& host, int port, const QByteArray& cmd,
                               QObject* context, std::function<void(const QByteArray&)> done) {
    const QUrl url = actionsUrl(host, port);
    if (!url.isValid() || url.host().isEmpty()) {
        if (done)
            done({});
        return;
    }
    if (!manager_)
        manager_ = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(timeoutMs);
    // One answer: the reply's end or the time-out, whichever comes first. The reply goes
    // with it, and with the caller's context or this object when either goes first.
    QPointer<QNetworkReply> reply = manager_->post(request, cmd);
    auto answered = std::make_shared<bool>(false);
    auto finish = [reply, answered, done](const QByteArray& body) {
        if (*answered)
            return;
        *answered = true;
        if (reply) {
            reply->abort();
            reply->deleteLater();
        }
        if (done)
            done(body);
    };
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, finish] {
        finish(reply && reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray());
    });
    QTimer::singleShot(timeoutMs + 500, context, [finish] { finish({}); });
    QObject::connect(context, &QObject::destroyed, reply, [reply, answered] {
        *answered = true;
        if (reply) {
            reply->abort();
            reply->deleteLater();
        }
    });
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
