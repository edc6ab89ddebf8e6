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
                               QObject* context, std::function<void(const DirectReply&)> done,
                               std::function<void(const QByteArray&)> late) {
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
    // One reply: the answer or the time-out, whichever comes first; after an unconfirmed
    // reply, the late answer within the late-answer window. The request goes with the last
    // of them, and with the caller's context or this object when either goes first.
    QPointer<QNetworkReply> reply = manager_->post(request, cmd);
    struct State {
        bool sent = false;       // the request left for the wall
        bool told = false;       // `done` has been told
        bool waitLate = false;   // kept for its late answer
    };
    auto state = std::make_shared<State>();
    auto release = [reply] {
        if (reply) {
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
        }
    };
    QObject::connect(reply, &QNetworkReply::requestSent, context, [state] { state->sent = true; });
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, state, release, done, late] {
        if (!reply)
            return;
        // A status line is an answer, an error status included; no status after the request
        // went out is a connection dropped before the answer.
        const bool hasStatus =
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        const QByteArray body =
            reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        release();
        if (!state->told) {
            state->told = true;
            if (done)
                done(DirectReply{body, !hasStatus && state->sent});
        } else if (state->waitLate) {
            state->waitLate = false;
            if (late && !body.isEmpty())
                late(body);
        }
    });
    const int lateMs = lateAnswerMs;
    QTimer::singleShot(timeoutMs, context, [state, release, done, context, lateMs] {
        if (state->told)
            return;
        state->told = true;
        if (state->sent) {
            state->waitLate = true;
            QTimer::singleShot(lateMs, context, [state, release] {
                if (state->waitLate) {
                    state->waitLate = false;
                    release();
                }
            });
        } else {
            release();
        }
        if (done)
            done(DirectReply{{}, state->sent});
    });
    QObject::connect(context, &QObject::destroyed, reply, [state, release] {
        state->told = true;
        state->waitLate = false;
        release();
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
