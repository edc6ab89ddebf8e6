#include "codecs/cards/decoder_card_actions.h"

#include "codecs/decoder_helper.h"
#include "codecs/decoder_texts.h"
#include "codecs/media/strm_media_server.h"
#include "codecs/switching/decoder_records.h"
#include "codecs/switching/decoder_switcher.h"

#include <QJsonArray>
#include <QJsonObject>

namespace vx::codecs {
namespace {

constexpr int kCardPortOne = 1;
constexpr int kBlock41Bytes = 41;
constexpr int kCaptureAddressBytes = 13;
constexpr int kCardRecordBytes = 20;

QString ipFailed() {
    return QStringLiteral("获取IP失败!");
}

QString commandFailed() {
    return QStringLiteral("指令发送失败.");
}

QString strmModeText(int mode) {
    switch (mode) {
        case 1:
            return QStringLiteral("窗口模式：单路输入（高清） ");
        case 2:
            return QStringLiteral("窗口模式：四路输入（D1） ");
        case 3:
            return QStringLiteral("窗口模式：九路输入（CIF） ");
        case 4:
            return QStringLiteral("窗口模式：水平2分割");
        case 5:
            return QStringLiteral("窗口模式：垂直2分割");
        default:
            return QStringLiteral("未知模式 ");
    }
}

}  // namespace

QString strmChannelInfoText(const QString& serverIp, int serverPort, int serverInput,
                            const StrmChannelInfo& info) {
    QString text = QStringLiteral("流媒体服务器IP: %1:%2 输出端口: %3\r\n")
                       .arg(serverIp)
                       .arg(serverPort)
                       .arg(serverInput);
    text += strmModeText(info.mode) + QStringLiteral("%1x%2\r\n").arg(info.width).arg(info.height);
    int listed = 0;
    for (int i = 0; i < int(info.windows.size()); ++i) {
        const StrmChannelWindow& w = info.windows[size_t(i)];
        if (!w.inUse)
            continue;
        ++listed;
        text += QStringLiteral("%1. 窗口索引：%2\r\n").arg(listed).arg(i + 1);
        text += QStringLiteral("  IP：%1:%2通道: %3 子通道：%4\r\n")
                    .arg(w.sourceIp)
                    .arg(w.port)
                    .arg(w.channel)
                    .arg(w.subChannel);
    }
    return text;
}

QByteArray cardNetworkRecordOfBlock(int channel, const QByteArray& block) {
    // The block record keeps the 16-bit value right after the addresses; the dialog's record
    // has a reserved byte before it.
    const QByteArray r = networkSettingsRecord(channel, block);
    return r.left(17) + '\0' + r.mid(17, 2);
}

QByteArray blockWithCardNetworkRecord(const QByteArray& block, const QByteArray& record) {
    if (record.size() < kCardRecordBytes)
        return block;
    return applyNetworkSettings(block, record.left(17) + record.mid(18, 2));
}

void DecoderCardActions::reportCardResult(int result) {
    if (result == -1)
        switcher_.host().showError(commandFailed());
    else if (result != 0)
        switcher_.host().showError(decoderErrorText(result));
}

void DecoderCardActions::editPreviewPreference(const DecoderInput& in) {
    if (in.signal != kSigIph2 && in.signal != kSigIph24k)
        return;
    if (!host_.mayChangeCards())
        return;
    // The card is asked by HTTP only in network mode, whatever the controller.
    const bool http = switcher_.host().useNetOrCom();
    if (!switcher_.prepare(in, http)) {
        switcher_.host().showError(ipFailed());
        return;
    }
    DecoderHelper& helper = switcher_.helper();
    const int hdmiId = hdmiIdOf(in.channel);
    QJsonArray arr;
    if (helper.getChannelPrefer(hdmiId, in.subChannel, arr) < 0) {
        switcher_.host().commLog(http ? QStringLiteral("<-Net") : QStringLiteral("<-Com"),
                                 QStringLiteral("GetChannelPrefer"), helper.lastError());
        switcher_.host().showError(commandFailed());
        return;
    }
    QStringList lines;
    for (const QJsonValue& v : arr) {
        const QJsonObject o = v.toObject();
        lines << QStringLiteral("%1=%2")
                     .arg(o.value(QStringLiteral("ChnId")).toInt())
                     .arg(o.value(QStringLiteral("Prefer")).toInt());
    }
    if (!host_.dialogs().editChannelPrefer(lines))
        return;
    QList<std::pair<int, int>> prefers;
    for (const QString& line : lines) {
        const int eq = int(line.indexOf(u'='));
        if (eq > 0)
            prefers.append({line.left(eq).toInt(), line.mid(eq + 1).toInt()});
    }
    reportCardResult(helper.setChannelPrefer(hdmiId, prefers));
}

void DecoderCardActions::openDecoderSetup(const DecoderInput& in, bool noCache) {
    if (in.channel <= 0 || !isDecoderSignal(in.signal))
        return;
    if (!host_.mayChangeCards())
        return;
    const bool http = switcher_.httpMode();
    QString ip;
    if (http) {
        ip = switcher_.channelCardIp(in, noCache);
        if (ip.isEmpty()) {
            switcher_.host().showInformation(ipFailed());
            return;
        }
    }
    const EncDecParamArgs args = cardParamArgs(ip, in.channel, 1);
    if (!host_.dialogs().encDecParam(args))
        host_.notAvailable();
}

void DecoderCardActions::editInputCardNetwork(const DecoderInput& in) {
    if (in.channel <= 0)
        return;
    if (isDecoderSignal(in.signal)) {
        if (!host_.mayChangeCards())
            return;
        QByteArray block;
        const int r = switcher_.host().readInputCardParams(in.channel, block);
        if (!host_.checkDeviceResult(r) || block.size() < kCardParamsBytes)
            return;
        QByteArray record = cardNetworkRecordOfBlock(in.channel, block);
        const bool extended = (quint8(block[0]) | (quint8(block[1]) << 8)) != kCardParamsShortKind;
        if (!host_.dialogs().editCardNetwork(record, extended))
            return;
        const QByteArray written = blockWithCardNetworkRecord(block, record);
        const int w = host_.writeInputCardBlock41(in.channel, written.left(kBlock41Bytes));
        if (w == 0) {
            const std::optional<CardParams> p = parseCardParams(written);
            if (p)
                switcher_.replaceCardAddress(in.channel, p->ipText());
        } else {
            host_.checkDeviceResult(w);
        }
        return;
    }
    if (isVncSignal(in.signal)) {
        if (!host_.mayChangeCards())
            return;
        QByteArray address(kCaptureAddressBytes, '\0');
        address[0] = char(quint8(in.channel));
        if (!host_.checkDeviceResult(host_.readCaptureCardAddress(in.channel, address)))
            return;
        QByteArray record = address.leftJustified(kCardRecordBytes, '\0', true);
        if (!host_.dialogs().editCardNetwork(record, false))
            return;
        host_.checkDeviceResult(host_.writeInputParams(record.left(kCaptureAddressBytes)));
    }
}

void DecoderCardActions::openEncoderDialog(const DecoderInput& in, EncoderDialog which) {
    if (in.channel <= 0 || in.signal != kSigIpCvbs16)
        return;
    if (!host_.mayChangeCards())
        return;
    const bool http = switcher_.httpMode();
    QString ip;
    // The network settings of a card reached through the controller need no address.
    if (which != EncoderDialog::Network || http) {
        ip = switcher_.host().cardAddressByPassThrough(in.channel, kCardPortOne);
        if (ip.isEmpty()) {
            switcher_.host().showInformation(ipFailed());
            return;
        }
    }
    CardDialogs& dialogs = host_.dialogs();
    std::optional<bool> shown;
    switch (which) {
        case EncoderDialog::Network: {
            const EncDecParamArgs args = cardParamArgs(ip, in.channel, 2);
            shown = dialogs.encDecParam(args);
            break;
        }
        case EncoderDialog::Users:
            shown = dialogs.encoderUsers(ip, in.channel);
            break;
        case EncoderDialog::Video:
        case EncoderDialog::Osd: {
            const std::optional<int> index = encoderChannelIndex(in.keyName, in.subChannel);
            if (!index)
                return;  // keys are always built as "InCard_<slot>.<port>"
            shown = which == EncoderDialog::Video
                        ? dialogs.encoderVideo(ip, *index)
                        : dialogs.encoderOsd(ip, in.channel + *index - 1, *index);
            break;
        }
    }
    if (!shown)
        host_.notAvailable();
}

void DecoderCardActions::openEncoderRelation() {
    if (!host_.mayChangeCards())
        return;
    if (!host_.dialogs().encoderRelation(switcher_.host().deviceType() == 3,
                                         switcher_.host().useNetOrCom()))
        host_.notAvailable();
}

void DecoderCardActions::showStreamServerInfo(const QString& serverIp, int serverPort,
                                              int serverInput, int timeoutMs) {
    StrmMediaServerHelper server;
    server.host = serverIp;
    server.port = serverPort;
    server.timeoutMs = timeoutMs;
    QByteArray block;
    // The query names the server's output by its number, one above the input index the
    // switching opens streams on.
    if (!server.queryChannelInfo(serverInput + 1, block)) {
        // The server line and why nothing more is known.
        switcher_.host().commLog(QStringLiteral("<-Net"), QStringLiteral("QueryChannelInfo"),
                                 server.lastError());
        switcher_.host().showError(QStringLiteral("流媒体服务器IP: %1:%2 输出端口: %3\r\n")
                                       .arg(serverIp)
                                       .arg(serverPort)
                                       .arg(serverInput) +
                                   server.lastError());
        return;
    }
    switcher_.host().showInformation(
        strmChannelInfoText(serverIp, serverPort, serverInput, parseStrmChannelInfo(block)));
}

EncDecParamArgs DecoderCardActions::cardParamArgs(const QString& ip, int slot,
                                                  int deviceKind) const {
    const int type = switcher_.host().deviceType();
    EncDecParamArgs args;
    args.ip = ip;
    args.cardSlot = slot;
    args.ctrlPort = kCardPortOne;
    args.deviceKind = deviceKind;
    args.networkMode = type == 3 ? switcher_.host().useNetOrCom() : true;
    args.hideBackground = type != 3;
    return args;
}

}  // namespace vx::codecs
