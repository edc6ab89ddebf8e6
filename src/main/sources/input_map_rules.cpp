/*
 * Translates between a channel's link fields and the texts of the input table, in both directions.
 * linkDeviceText and linkDeviceChoices produce the device texts, and applyInputMapRow finds the
 * link again by comparing the text, so a text that can be chosen must also be recognised there. In
 * inMapDev, 1 means a matrix given by inMapMatrix, 2 a stream server given by its index, and other
 * values read as no link.
 */
#include "main/sources/input_map_rules.h"

#include "foundation/lang/resource_texts.h"
#include "main/channels/channel_data.h"
#include "main/channels/channel_list.h"
#include "main/channels/matrix_kinds.h"
#include "main/channels/signal_sets.h"
#include "main/look/shell_texts.h"

namespace vx {

QString noLinkText() {
    return shellText("SInMapNone");
}

QString defaultMatrixText() {
    return shellText("SInMapDefaultMatrix");
}

// The returned pointers refer to the list's own entries, so they are usable only while those
// entries exist.
QList<ChannelData*> linkableInputs(const ChannelList& list) {
    QList<ChannelData*> out;
    for (const auto& e : list.channels()) {
        if (e->channel == 0 || !isLinkableType(e->signalType))
            continue;
        if (e->signalType == SignalType::VIDEO8 && e->subChannel == 0)
            continue;
        out.append(e.get());
    }
    return out;
}

// Channel 5 with sub-channel 2 reads "5.2"; an sVideo4 or sVideo8 entry keeps the dot even for
// sub-channel 0 and reads "5.0".
QString inputChannelText(const ChannelData& e) {
    if (e.subChannel != 0 || e.signalType == SignalType::sVideo4 ||
        e.signalType == SignalType::sVideo8)
        return QStringLiteral("%1.%2").arg(e.channel).arg(e.subChannel);
    return QString::number(e.channel);
}

QString linkDeviceText(const ChannelData& e, const QList<StreamServerName>& servers) {
    if (e.inMapDev == 1) {
        if (e.inMapMatrix == ComType::ctCtrl)
            return defaultMatrixText();
        return comTypeToStr(e.inMapMatrix);
    }
    // The server is stored as a position in the list, which may have become shorter since, so the
    // index is checked before use.
    if (e.inMapDev == 2 && e.inMapStrmMediaServer >= 0 && e.inMapStrmMediaServer < servers.size())
        return servers.at(e.inMapStrmMediaServer).displayText();
    return noLinkText();
}

QStringList linkDeviceChoices(const ChannelData* row, const QList<ComType>& enabledMatrices,
                              const QList<StreamServerName>& servers) {
    QStringList list{noLinkText(), defaultMatrixText()};
    // Walking kPrimaryMatrices instead of enabledMatrices fixes the order of the choices and drops
    // enabled kinds that are not first-level.
    for (ComType kind : kPrimaryMatrices) {
        if (enabledMatrices.contains(kind))
            list.append(comTypeToStr(kind));
    }
    if (row && (row->signalType == SignalType::VGA || row->signalType == SignalType::DVI)) {
        for (const StreamServerName& s : servers)
            list.append(s.displayText());
    }
    return list;
}

InputMapRow inputMapRowOf(const ChannelData& e, const QList<StreamServerName>& servers) {
    return {e.getDisplayName(), linkDeviceText(e, servers), e.inMapPort};
}

std::optional<QString> applyInputMapRow(ChannelData& e, const InputMapRow& row,
                                        const QList<StreamServerName>& servers) {
    e.setUserName(row.name);
    e.inMapPort = row.port;
    // The link is cleared before the text is compared, so "no link" and unknown texts both end
    // with 0. The old matrix and server values may remain; linkDeviceText ignores them while this
    // is 0.
    e.inMapDev = 0;
    const QString& text = row.device;
    if (text == defaultMatrixText()) {
        e.inMapDev = 1;
        e.inMapMatrix = ComType::ctCtrl;
        return std::nullopt;
    }
    // All kinds are tried, not just the enabled ones, so a row that still shows a disabled kind
    // keeps its link on OK.
    for (int k = 0; k < kComTypeCount; ++k) {
        const auto kind = static_cast<ComType>(k);
        if (comTypeToStr(kind) == text) {
            e.inMapDev = 1;
            e.inMapMatrix = kind;
            return std::nullopt;
        }
    }
    if (text == noLinkText())
        return std::nullopt;
    // Addresses are compared over the whole list before any name, and without regard to case;
    // names must match exactly.
    for (int i = 0; i < servers.size(); ++i) {
        if (servers.at(i).ip.compare(text, Qt::CaseInsensitive) == 0) {
            e.inMapDev = 2;
            e.inMapStrmMediaServer = i;
            return std::nullopt;
        }
    }
    for (int i = 0; i < servers.size(); ++i) {
        if (servers.at(i).name == text) {
            e.inMapDev = 2;
            e.inMapStrmMediaServer = i;
            return std::nullopt;
        }
    }
    return text;
}

}  // namespace vx
