// Feeds arbitrary bytes to everything that reads what a codec card answers: every message of
// the codec JSON client (the input is the answer to each request, through the controller's
// pass-through), the texts and reports made of those answers (channel configuration, decoding
// capability), the preview card's stream settings and the input card parameter block. The
// text "@T" in the input stands for the answer type the request expects, so answers get past
// the type check. Any crash, address fault or signed integer overflow ends the run.

#include "codecs/codec_transport.h"
#include "codecs/decoder_helper.h"
#include "codecs/preview/preview_set.h"
#include "codecs/switching/decode_capability.h"
#include "codecs/switching/decoder_records.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>

namespace {

using namespace vx::codecs;

// Answers every request with the input, "@T" replaced by the request's type plus one.
class ReplayPassThrough final : public CodecPassThroughLink {
public:
    explicit ReplayPassThrough(QByteArray answer) : answer_(std::move(answer)) {}

    QByteArray sendTMsg(const QByteArray& json, int, int) override {
        const int type =
            QJsonDocument::fromJson(json).object().value(QStringLiteral("MsgType")).toInt();
        QByteArray answer = answer_;
        return answer.replace("@T", QByteArray::number(type + 1));
    }

private:
    QByteArray answer_;
};

void askEveryMessage(DecoderHelper& h) {
    h.getDeviceInfo();
    h.reboot();
    h.restoreDefaults();
    h.getPrefer();
    h.setPrefer(1);
    h.getBackColor();
    h.setBackColor(QStringLiteral("#000000"));
    int total = 0;
    QJsonArray arr;
    h.queryLogs(LogQuery{1, 0, 86400, 0, 20}, total, arr);

    h.getNetwork({1, 2}, arr);
    h.setNetwork({NetworkEntry{1, QStringLiteral("10.0.0.2"), QStringLiteral("255.0.0.0"),
                               QStringLiteral("10.0.0.1"), QString()}});
    QJsonObject obj;
    h.getDns(obj);
    h.setDns(QStringLiteral("10.0.0.1"), QString());
    h.getMultiIpList(arr);
    h.addMultiIp({IpMask{QStringLiteral("10.0.0.3"), QStringLiteral("255.0.0.0")}});
    h.editMultiIp({});
    h.deleteMultiIp({});

    h.addUser(QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("u"),
              QStringLiteral("p"));
    h.deleteUser(QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("u"));
    h.changePassword(QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("u"),
                     QStringLiteral("p"), QStringLiteral("q"));
    QList<UserAccount> users;
    h.getUserList(QStringLiteral("admin"), QStringLiteral("pw"), users);

    h.getVideoParam({1, 2}, 0, arr);
    int errCount = 0;
    QList<int> errors;
    h.setVideoParam({VideoParam{}}, errCount, errors);
    h.getOsd({1}, arr);
    h.setOsd(1, QStringLiteral("name"), QStringLiteral("#FFFFFF"), 0, 0, 1);
    h.getMultiCast({1}, 0, arr);
    h.setMultiCast({MultiCastEntry{}});

    h.getPreviewMode({1, 2}, arr);
    h.setPreviewMode({{1, 4}});
    const QList<int> panes{1, 2, 3, 4};
    if (h.getChannelConfig(1, panes, arr) == 0) {
        channelConfigText(arr);
        channelConfigAnswerText(panes, arr);
        channelConfigAnswerText({0}, arr);
    }
    h.setChannelConfig(1, completeChannelList(QStringLiteral("-"), 4));
    h.preConnectChannels(1, QString());
    h.applyPreConnect();
    h.getConnStatusText(1);
    h.getConnState(1, panes);
    h.clearVideoSource(1, 0);
    h.getChannelPrefer(1, 1, arr);
    h.setChannelPrefer(1, {{1, 0}});

    // The decoding capability report, each query answered by the card.
    for (const DecMode mode : {DecMode::single, DecMode::sub4, DecMode::sub9, DecMode::sub16}) {
        DecoderInput input;
        input.channel = 9;
        input.signal = 0;
        input.mode = mode;
        input.keyName = QStringLiteral("InCard_5.1");
        const QList<CapabilityQuery> queries =
            capabilityQueries(input, false, [mode](int) { return mode; });
        const std::optional<CapabilityReport> report =
            runCapability(input, queries, [&h](const CapabilityQuery& q, DecodeAbility& out) {
                return h.getDecodeAbility(q.hdmiId, q.chnIds, out);
            });
        if (report)
            report->text();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    ReplayPassThrough link(input);
    DecoderHelper helper;
    helper.useHttp = false;
    helper.cardSlot = 5;
    helper.setPassThrough(&link);
    helper.onLog = [](const QString&, const QString&) {};
    askEveryMessage(helper);

    // The preview card's stream settings, in every quality.
    for (const char* quality : {"low", "mid", "high"})
        parsePreviewServerConfig(input, QString::fromLatin1(quality));

    // An input card's parameter block as the controller reads it back.
    if (const std::optional<CardParams> params = parseCardParams(input)) {
        cardParamsText(9, *params);
        const QByteArray record = networkSettingsRecord(9, input);
        applyNetworkSettings(input, record);
    }
    return 0;
}
