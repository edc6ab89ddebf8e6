/*
 * Converts decoder data between the forms used on the wire and those the program and the operator
 * use, without sending anything itself. A source becomes JSON channel parameters for network
 * decoder cards or a fixed binary record for DECODER inputs; in the other direction, card replies
 * and the parameter block become structs and then display text. No function keeps state between
 * calls, so there is no call order to respect. The byte offsets are the contract: a function that
 * writes a layout and the one that reads it have to change together.
 */
#include "codecs/switching/decoder_records.h"

#include "codecs/decoder_helper.h"
#include "codecs/decoder_texts.h"
#include "codecs/send_jobs.h"
#include "codecs/sources/dec_source.h"
#include "foundation/device/controller_queries.h"
#include "foundation/text/gbk_codec.h"

#include <QJsonObject>
#include <QtEndian>

namespace vx::codecs {

// ---- Inputs ----

int paneCount(DecMode mode) {
    // Single and singleCycle give 0, which means "not split" rather than one pane; clearPlan
    // raises it to 1 before it numbers the panes.
    switch (mode) {
        case DecMode::sub4:
            return 4;
        case DecMode::two:
            return 2;
        case DecMode::sub9:
            return 9;
        case DecMode::sub16:
            return 16;
        default:
            return 0;
    }
}

DecMode paneMode(DecMode mode) {
    return mode == DecMode::singleCycle ? mode : DecMode::single;
}

DecMode decModeFromInt(int value) {
    // The bounds are the lowest and highest DecMode values. Adding a mode to the enum means
    // raising the 5 here too, or the new value would be read as single.
    return value >= 0 && value <= 5 ? DecMode(value) : DecMode::single;
}

bool isNetDecoderSignal(int s) {
    return s == kSigDecoder2 || s == kSigDecoderII || s == kSigIph2 || s == kSigIph24k;
}

bool isDecoderSignal(int s) {
    return s == kSigDecoder || isNetDecoderSignal(s);
}

bool isVncSignal(int s) {
    return s == kSigVnc || s == kSigVnc2;
}

// ---- Channel parameters ----

namespace {

// A main input has sub-channel 0, but its channel parameter names pane 1, so 0 maps to 1 while a
// pane keeps its own number.
int chnIdOf(int subChannel) {
    return subChannel > 0 ? subChannel : 1;
}

}  // namespace

ChannelParam makeDecChannelParam(const DecSource* source, int channel, int subChannel) {
    ChannelParam p;
    p.hdmiId = hdmiIdOf(channel);
    p.mode = subChannel > 0 ? 4 : 1;
    const int chnId = chnIdOf(subChannel);
    // A null source asks for the pane to be switched off and still yields JSON. A source without a
    // channel entry leaves the text empty, so an empty json must not be taken as "off".
    if (!source) {
        p.json = disabledChannelJson(chnId);
    } else if (const std::optional<ChannelEntry> e = channelEntryOf(*source, chnId)) {
        p.json = channelJson(*e);
    }
    return p;
}

std::optional<QString> switchChannelJson(const DecSource& source, int subChannel) {
    std::optional<ChannelEntry> e = channelEntryOf(source, chnIdOf(subChannel));
    if (!e)
        return std::nullopt;
    // The entry is a local copy, so the wrapped address goes only into the JSON built here; the
    // source and makeDecChannelParam keep the plain one.
    if (source.type == kDecSrcRdv)
        e->url = QStringLiteral("rtsp://%1:8554/qxcapture").arg(e->url);
    return channelJson(*e);
}

// ---- Source record ----

namespace {

// The three lead and trail ranges are the Chinese character areas of GBK. Lead bytes 0xA1 to 0xA9,
// which hold full-width punctuation and symbols, match none of them.
bool isIdeograph(quint8 lead, quint8 trail) {
    return (lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE) ||
           (lead >= 0x81 && lead <= 0xA0 && trail >= 0x40 && trail <= 0xFE) ||
           (lead >= 0xAA && lead <= 0xFE && trail >= 0x40 && trail <= 0xA0);
}

// The field comes back exactly size bytes long, padded with zeros, so the whole slot is
// overwritten. std::copy checks no bounds: offset + size must lie within the record.
void putField(QByteArray& record, int offset, int size, const QString& text) {
    const QByteArray field = copyGbkField(text, size);
    std::copy(field.begin(), field.end(), record.begin() + offset);
}

}  // namespace

QByteArray copyGbkField(const QString& text, int size) {
    QByteArray out(size, '\0');
    if (size <= 0)
        return out;
    const QByteArray bytes = gbk::encode(text);
    // One byte is held back so that the field ends in at least one zero. With size 16, eight
    // double-byte characters (16 bytes) are cut to 15 examined bytes, and the split eighth
    // character is dropped, which leaves 14 bytes of text.
    const int limit = std::min<int>(int(bytes.size()), size - 1);
    int w = 0;
    for (int i = 0; i < limit;) {
        const quint8 b = quint8(bytes[i]);
        if (b < 0x80) {
            out[w++] = char(b);
            ++i;
            continue;
        }
        if (i + 1 >= limit)
            break;  // half a character does not fit
        const quint8 t = quint8(bytes[i + 1]);
        // A pair that is no ideograph is left out and the text after it closes up, so w can lag
        // behind i. Both bytes are still skipped, which keeps the following pairs aligned.
        if (isIdeograph(b, t)) {
            out[w++] = char(b);
            out[w++] = char(t);
        }
        i += 2;
    }
    return out;
}

QByteArray decoderSourceRecord(const DecSource& s) {
    // Layout by offset: 0 type, 1..126 URL, 127 channel, 128 sub-channel, 129 protocol, 130..131
    // port, 132..147 user name, 148..163 password. Byte 164 stays zero here; in a card's block
    // parseCardParams reads the connection state from that place.
    QByteArray r(kDecoderSourceRecordBytes, '\0');
    r[0] = char(quint8(s.sourceType()));
    putField(r, 1, 126, s.url().value_or(QString()));
    r[127] = char(quint8(s.channel));
    r[128] = char(quint8(s.subChannel));
    // The record counts protocols from 0 and effectiveProtocol from 1, so protocol 1 is stored as
    // 0.
    r[129] = char(quint8(s.effectiveProtocol() - 1));
    // The port goes low byte first whatever the host's byte order: 554 (0x022A) becomes 0x2A at
    // 130 and 0x02 at 131.
    qToLittleEndian<quint16>(quint16(s.effectivePort()), r.data() + 130);
    putField(r, 132, 16, s.effectiveUserName());
    putField(r, 148, 16, s.effectivePassword());
    return r;
}

// ---- Clearing ----

ClearPlan clearPlan(const DecoderInput& in) {
    ClearPlan p;
    if (!in.isMain()) {
        // A pane clears only itself whatever its mode. The count keeps its default of 1, so
        // useClearMessage stays false and the list is what gets sent.
        p.panes = {in.subChannel};
        p.list = disabledChannelJson(in.subChannel);
        return p;
    }
    const int panes = paneCount(in.mode);
    // Sub4 gives count 4, panes 1..4 and a list of four entries; sub16 gives count 16 and panes
    // 1..16 but an empty list. The panes are filled in either way, so a caller can check
    // afterwards what should be empty.
    p.count = std::max(1, panes);
    for (int i = 1; i <= p.count; ++i)
        p.panes << i;
    // Nine and sixteen panes go with the card's clear message; fewer as a list of what is
    // cleared.
    if (!p.useClearMessage()) {
        QStringList items;
        for (int i : p.panes)
            items << disabledChannelJson(i);
        p.list = items.join(u',');
    }
    return p;
}

// ---- Modes ----

int previewModeOf(DecMode mode) {
    // Two and singleCycle share the value 1 with single, so modeFromPreview cannot bring them
    // back; a reader has to know the input's own mode to tell them apart.
    switch (mode) {
        case DecMode::sub4:
            return 4;
        case DecMode::sub9:
            return 9;
        case DecMode::sub16:
            return 16;
        default:
            return 1;
    }
}

DecMode modeFromPreview(int previewMode) {
    switch (previewMode) {
        case 4:
            return DecMode::sub4;
        case 9:
            return DecMode::sub9;
        case 16:
            return DecMode::sub16;
        default:
            return DecMode::single;
    }
}

int streamServerModeOf(DecMode mode) {
    // These codes match neither the DecMode values nor the preview modes: two is 2 in the enum but
    // 5 here, and sub4 is 1 there but 2 here. A cast in place of this switch would send the wrong
    // mode.
    switch (mode) {
        case DecMode::sub4:
            return 2;
        case DecMode::two:
            return 5;
        case DecMode::sub9:
            return 3;
        default:
            return 1;
    }
}

int previewHdmiIdOf(const DecoderInput& in) {
    if (in.signal == kSigDecoder || in.signal == kSigDecoderII || in.signal == kSigIph24k)
        return 0;
    return hdmiIdOf(in.channel);
}

// ---- Channel configuration text ----

QString channelConfigText(const QJsonArray& elements) {
    const QString eol = QStringLiteral("\r\n");
    QString text;
    for (const QJsonValue& v : elements) {
        // An element that is not an object becomes an empty one and still gives a full block of
        // labels with empty values.
        const QJsonObject e = v.toObject();
        auto value = [&e](const char* key) {
            // A field may arrive as a JSON number or as a string, and both print the same way. A
            // missing field comes out as empty text.
            const QJsonValue x = e.value(QLatin1String(key));
            return x.isDouble() ? QString::number(x.toInt()) : x.toString();
        };
        text += QStringLiteral("ChnId: ") + value("ChnId") + eol;
        text += QStringLiteral("ChnEnable: ") + value("ChnEnable") + eol;
        // A field the card left out stays empty rather than reading as code 0.
        auto named = [&e](const char* key, QString (*name)(int)) {
            const QJsonValue x = e.value(QLatin1String(key));
            return x.isUndefined() || x.isNull() ? QString() : name(x.toInt());
        };
        text += QStringLiteral("ConnectType: ") + named("ConnectType", decoderProtocolName) + eol;
        text += QStringLiteral("NetType: ") + named("NetType", decoderNetTypeName) + eol;
        text += QStringLiteral("Url: ") + value("Url") + eol;
        text += QStringLiteral("ServerPort: ") + value("ServerPort") + eol;
        text += QStringLiteral("ServerChn: ") + value("ServerChn") + eol;
        text += QStringLiteral("UserName: ") + value("UserName") + eol;
        // Camera passwords stay on the card; the operator sees that one is set.
        text += QStringLiteral("Password: ") +
                (value("Password").isEmpty() ? QString() : QStringLiteral("******")) + eol;
    }
    return text;
}

QString channelConfigAnswerText(const QList<int>& asked, const QJsonArray& elements) {
    QJsonArray shown = elements;
    // Pane 0 stands for the whole output, so there is no list of panes to sort by or to fill up,
    // and the elements stay in the card's order.
    if (asked == QList<int>{0}) {
        if (shown.isEmpty())
            shown.append(QJsonObject());
        return channelConfigText(shown);
    }
    // In the order asked; elements naming a pane not asked for keep their place after them.
    const auto paneOf = [](const QJsonValue& v) {
        // An element without a ChnId reads as pane 0 and so ends up behind the panes asked for.
        return v.toObject().value(QStringLiteral("ChnId")).toInt();
    };
    shown = {};
    for (int pane : asked) {
        bool answered = false;
        // The loop runs on after a match, so several elements for one pane are all shown. Asked
        // for 1,2,3 and answered with 7 and 2, the text has an empty block for 1, the answer for
        // 2, an empty block for 3, then 7.
        for (const QJsonValue& v : elements) {
            if (paneOf(v) == pane) {
                shown.append(v);
                answered = true;
            }
        }
        if (!answered)
            shown.append(QJsonObject{{QStringLiteral("ChnId"), pane}});
    }
    for (const QJsonValue& v : elements) {
        if (!asked.contains(paneOf(v)))
            shown.append(v);
    }
    return channelConfigText(shown);
}

QStringList channelConfigQueries(const DecoderInput& in) {
    // Large layouts are asked for in several smaller queries, and the caller joins the answers.
    // Each string is split at the commas again, so it must hold nothing but pane numbers.
    if (in.mode == DecMode::sub16) {
        return {QStringLiteral("1,2,3,4"), QStringLiteral("5,6,7,8"), QStringLiteral("9,10,11,12"),
                QStringLiteral("13,14,15,16")};
    }
    if (in.mode == DecMode::sub9)
        return {QStringLiteral("1,2,3,4"), QStringLiteral("5,6,7,8,9")};
    // A main input has sub-channel 0 and so asks for the whole output, also with two or four
    // panes; a pane asks for itself.
    return {QString::number(in.subChannel)};
}

// ---- Input card parameter block ----

namespace {

// Plain char may be signed, so without the cast a byte of 200 would read as -56. Neither this
// helper nor u16 checks the index; parseCardParams checks the block's size first.
int u8(const QByteArray& b, int at) {
    return quint8(b[at]);
}

int u16(const QByteArray& b, int at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}

std::array<int, 4> quad(const QByteArray& b, int at) {
    return {u8(b, at), u8(b, at + 1), u8(b, at + 2), u8(b, at + 3)};
}

QString dotted(const std::array<int, 4>& a) {
    return QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
}

QString cardProtocolName(int p) {
    switch (p) {
        case 0:
            return QStringLiteral("Default");
        case 1:
            return QStringLiteral("UDP");
        case 2:
            return QStringLiteral("TCP");
        default:
            return QStringLiteral("?");
    }
}

}  // namespace

QString CardParams::ipText() const {
    return dotted(ip);
}

std::optional<CardParams> parseCardParams(const QByteArray& b) {
    // This one check covers every offset below. The last source record starts at 54 + 3 * 165 =
    // 549 and its state byte is at 549 + 164 = 713, the final byte of the block.
    if (b.size() < kCardParamsBytes)
        return std::nullopt;
    CardParams p;
    p.kind = u16(b, 0);
    p.ip = quad(b, 2);
    p.mask = quad(b, 6);
    p.gateway = quad(b, 10);
    p.sourceCount = u8(b, 18);
    p.software = {u8(b, 19), u8(b, 20), u8(b, 21)};
    p.firmware = {u8(b, 22), u8(b, 23), u8(b, 24)};
    p.width = u16(b, 41);
    p.height = u16(b, 43);
    p.refresh = u8(b, 45);
    p.left = u16(b, 46);
    p.right = u16(b, 48);
    p.top = u16(b, 50);
    p.bottom = u16(b, 52);
    // Only a count of exactly 4 means four records; with any other value, 0 included, just the
    // first record is read. This also keeps a stray count from leading past the end of the block.
    const int n = p.sourceCount == 4 ? 4 : 1;
    for (int i = 0; i < n; ++i) {
        const int at = 54 + i * kDecoderSourceRecordBytes;
        CardSourceInfo s;
        s.type = u8(b, at);
        const QByteArray url = b.mid(at + 1, 128);
        // The text ends at the first zero byte; a field without one is taken in full. The cut
        // comes before decoding, so leftover bytes behind the terminator never show.
        s.url = gbk::decode(url.left(url.indexOf('\0') < 0 ? url.size() : url.indexOf('\0')));
        s.protocol = u8(b, at + 129);
        s.port = u16(b, at + 130);
        s.state = u8(b, at + 164);
        p.sources << s;
    }
    return p;
}

QString cardParamsText(int channel, const CardParams& p) {
    const QString eol = QStringLiteral("\r\n");
    QString sources;
    for (int i = 0; i < p.sources.size(); ++i) {
        const CardSourceInfo& s = p.sources[i];
        // The name lookup is asked only for types up to 14; a higher byte from the card shows as a
        // question mark.
        const QString type = s.type <= 14 ? decSrcTypeName(s.type) : QStringLiteral("?");
        // Each source starts with a line break because the whole text is appended to the line with
        // the video count. The URL is the last argument put in, so a percent sign in it is not
        // taken for a placeholder.
        sources +=
            eol + QStringList{QStringLiteral("视频源[%1]: %2").arg(i + 1).arg(s.url),
                              QStringLiteral("视频源端口: %1").arg(s.port),
                              QStringLiteral("视频源类型: %1").arg(type),
                              QStringLiteral("通讯协议: %1").arg(cardProtocolName(s.protocol)),
                              QStringLiteral("连接状态: %1").arg(s.state)}
                      .join(eol);
    }
    auto v3 = [](const std::array<int, 3>& a) {
        return QStringLiteral("%1.%2.%3").arg(a[0]).arg(a[1]).arg(a[2]);
    };
    return QStringList{QStringLiteral("通道: %1").arg(channel),
                       QStringLiteral("解码卡IP: ") + dotted(p.ip),
                       QStringLiteral("子网掩码: ") + dotted(p.mask),
                       QStringLiteral("网关地址: ") + dotted(p.gateway),
                       QStringLiteral("软件版本: ") + v3(p.software),
                       QStringLiteral("固件版本: ") + v3(p.firmware),
                       QStringLiteral("视频数量: %1%2").arg(p.sourceCount).arg(sources),
                       QStringLiteral("视频大小: %1 x %2").arg(p.width).arg(p.height),
                       QStringLiteral("刷新速率: %1").arg(p.refresh),
                       QStringLiteral("有效区域: (%1,%2)-(%3,%4)")
                           .arg(p.left)
                           .arg(p.top)
                           .arg(p.right)
                           .arg(p.bottom)}
        .join(eol);
}

QByteArray networkSettingsRecord(int channel, const QByteArray& block) {
    QByteArray r(19, '\0');
    if (block.size() < kCardParamsBytes)
        return r;
    r[0] = char(quint8(channel));
    // Block bytes 2..17 hold the address, mask and gateway, four bytes each, and four more bytes;
    // they become record bytes 1..16. A block that is too short gives an all-zero record instead,
    // channel included.
    std::copy(block.begin() + 2, block.begin() + 18, r.begin() + 1);
    r[17] = block[25];
    r[18] = block[26];
    return r;
}

QByteArray applyNetworkSettings(const QByteArray& block, const QByteArray& record) {
    QByteArray b = block;
    if (b.size() < kCardParamsBytes || record.size() < 19)
        return b;
    // This undoes the copy in networkSettingsRecord, so both must use the same offsets. Record
    // byte 0, the channel, has no place in the block and is not written back. If either input is
    // too short, the block is returned unchanged.
    std::copy(record.begin() + 1, record.begin() + 17, b.begin() + 2);
    b[25] = record[17];
    b[26] = record[18];
    b[18] = '\0';
    return b;
}

// ---- Screen-capture cards ----

QString captureStateText(const CardDetails& d) {
    // The values are used by position: 0 and 1 the size, 2 the refresh rate, 3 the format, 4..7
    // the corners of the active area.
    const auto& v = d.values;
    return QStringList{
        QStringLiteral("通道: %1").arg(d.slot),
        QStringLiteral("视频源IP: %1.%2.%3.%4")
            .arg(d.bytes[0])
            .arg(d.bytes[1])
            .arg(d.bytes[2])
            .arg(d.bytes[3]),
        QStringLiteral("视频源端口: %1").arg(d.value),
        QStringLiteral("视频源类型: %1").arg(d.bytes2[0]),
        QStringLiteral("连接状态: %1").arg(d.bytes2[1]),
        QStringLiteral("运行状态: %1").arg(d.value16),
        QStringLiteral("视频大小: %1 x %2").arg(v[0]).arg(v[1]),
        QStringLiteral("刷新速率: %1").arg(v[2]),
        QStringLiteral("视频格式: %1").arg(v[3]),
        QStringLiteral("有效区域: (%1,%2)-(%3,%4)").arg(v[4]).arg(v[5]).arg(v[6]).arg(v[7])}
        .join(QStringLiteral("\r\n"));
}

QString captureVersionText(const DecoderHWInfo& i) {
    return QStringList{QStringLiteral("通道: %1").arg(i.slot),
                       QStringLiteral("CPU : %1").arg(i.cpu),
                       QStringLiteral("内存: %1").arg(i.memory),
                       QStringLiteral("Flash : %1").arg(i.flash),
                       QStringLiteral("OS版本: %1").arg(i.osVersion),
                       QStringLiteral("应用版本: %1").arg(i.appVersion),
                       QStringLiteral("固件版本: %1").arg(i.firmwareVersion),
                       QStringLiteral("FPGA版本: %1").arg(i.fpgaVersion)}
        .join(QStringLiteral("\r\n"));
}

// ---- Codec card inventory ----

CodecCardInventory codecCardInventory(const QList<int>& codes) {
    CodecCardInventory inv;
    bool encoderSeen = false;
    // Positions with these codes count neither as output cards nor as a breach of the slot order.
    auto ignored = [](int c) { return c == 0 || c == 255 || c == 20; };
    for (int p = 1; p <= codes.size(); ++p) {
        const int code = codes[p - 1];
        // Once an encoder card has been seen, only more encoder cards, preview cards or ignored
        // codes may follow.
        if (encoderSeen && !ignored(code) && code != kCodeEncoderCard && code != kCodePreviewCard)
            inv.wrongSlotOrder = true;
        if (code == kCodeEncoderCard) {
            inv.encoderCard = true;
            encoderSeen = true;
        } else if (code == kCodePreviewCard) {
            inv.previewCard = true;
            // Each position spans two slots, so position 1 gives slot 1 and position 3 gives slot
            // 5.
            inv.lastPreviewSlot = 2 * (p - 1) + 1;
            inv.previewSlots.insert(inv.lastPreviewSlot);
            // The card's second position belongs to it: examined for the slot order only.
            if (p < codes.size()) {
                // p counts from 1 and the list from 0, so codes[p] is the position after the
                // preview card. For 60, 21, 5 the 5 marks a wrong order but is not counted as an
                // output card.
                const int second = codes[p];
                if (encoderSeen && !ignored(second) && second != kCodeEncoderCard &&
                    second != kCodePreviewCard)
                    inv.wrongSlotOrder = true;
            }
            // Together with the loop's own step this skips the card's second position, which would
            // otherwise be counted as a card of its own.
            ++p;
        } else if (!ignored(code)) {
            ++inv.outputCards;
        }
    }
    return inv;
}

std::optional<int> encoderChannelIndex(const QString& keyName, int subChannel) {
    const int underscore = keyName.indexOf(u'_');
    const int dot = keyName.indexOf(u'.');
    // The dot must come after the underscore, or the first number would be cut with a negative
    // length.
    if (underscore < 0 || dot < 0 || dot < underscore)
        return std::nullopt;
    bool okA = false, okB = false;
    const int a = keyName.mid(underscore + 1, dot - underscore - 1).toInt(&okA);
    const int b = keyName.mid(dot + 1).toInt(&okB);
    if (!okA || !okB || b < 1)
        return std::nullopt;
    // Integer division puts ports 1..5 in group 0 and 6..10 in group 1, with four channels to a
    // group. "InCard_2.7" with sub-channel 3 gives 1 * 4 + 3 = 7, plus 8 for the even card number:
    // 15.
    int index = ((b - 1) / 5) * 4 + subChannel;
    if (a % 2 == 0)
        index += 8;
    return index;
}

}  // namespace vx::codecs
