/*
 * Turns a card report into the filled channel list. The build clears the list, sets its flags,
 * then passes each described entry through addInputChannel, which merges stored settings and
 * handed-over names into it. The flags must be set before the loop because the entries read
 * cropsSupported and may switch matrixLinkMode on. Last comes the name file, which is deleted only
 * when nothing in it still needs storing.
 */
#include "main/channels/channel_list_loader.h"

#include "foundation/app/debug_log.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "main/channels/channel_list.h"
#include "main/channels/channel_store.h"
#include "main/channels/signal_sets.h"

#include <QFile>

namespace vx {

namespace {

// The decoder icon of a decoder main entry: decoder main entries are counted in runs of
// four (two after an IPH24K card), the first two of a run showing one icon and the rest
// the other.
void assignDecoderPairIndex(ChannelList& list, ChannelData& e) {
    // A run ends after four entries, or after two when the previous one was IPH24K; the count
    // restarts before this entry is added.
    if (list.decoderEntryCount == 4 ||
        (list.lastDecoderType == SignalType::IPH24K && list.decoderEntryCount == 2)) {
        list.decoderEntryCount = 0;
    }
    ++list.decoderEntryCount;
    list.lastDecoderType = e.signalType;
    // Zero-based place in the run, 0 to 3. Four ordinary decoders get 0, 0, 1, 1; a pair of IPH24K
    // entries gets 0, 1.
    const int c = list.decoderEntryCount - 1;
    if (c >= 2)
        e.decoderPairIndex = 1;
    else
        e.decoderPairIndex = e.signalType == SignalType::IPH24K ? c : 0;
}

// Writes the device-data file now; true when it is stored (or has no file of its own).
bool storeNow(EncryptIniFile& ini) {
    if (ini.fileName().isEmpty())
        return true;
    // Stays false unless fileUpdated reports a successful write during updateFile(), so silence
    // counts as not stored.
    bool ok = false;
    const auto connection =
        QObject::connect(&ini, &EncryptIniFile::fileUpdated, [&ok](bool written) { ok = written; });
    ini.updateFile();
    // The lambda holds a reference to the local ok, so the connection must not outlive this call.
    QObject::disconnect(connection);
    return ok;
}

}  // namespace

ChannelData& addInputChannel(ChannelList& list, EncryptIniFile& ini, const ChannelEntryDesc& desc,
                             const SignalNames& names, const ChannelBuildOptions& options,
                             bool* renamed) {
    auto owned = std::make_unique<ChannelData>();
    // Stays valid after the move below, which hands over ownership without moving the entry
    // itself.
    ChannelData& e = *owned;
    e.vgaCardKind = desc.vgaCardKind;
    e.channel = static_cast<std::uint8_t>(desc.channel);
    e.subChannel = static_cast<std::uint8_t>(desc.subChannel);
    e.typeIndex = desc.typeIndex;
    e.signalType = desc.signalType;
    e.setCVBSMode(desc.cvbsMode);
    e.keyName = QStringLiteral("InCard_%1.%2").arg(desc.slot).arg(desc.port);
    e.defaultName = desc.name;
    e.modeNames = desc.modeNames;
    e.stateImage = desc.stateImage;
    e.listed = true;
    // The main entry is looked up before this entry joins the list.
    if (e.subChannel != 0)
        e.parent = list.lastMainEntry(e.channel);
    // From here the list owns the entry, and lastMainEntry() can find it as the parent of the
    // sub-channels that follow.
    list.append(std::move(owned));

    const QString handed = names.value(e.channel, e.subChannel);
    // The stored name is read before the handed one is applied, so that the comparison below
    // detects a real change. It also precedes readChannelLinks, which sets the display mode.
    readChannelName(ini, e);
    bool changed = false;
    if (!handed.isEmpty()) {
        const QString before = e.getDisplayName();
        e.setUserName(handed);
        // A handed name that leaves the display name as it was is neither written nor counted as a
        // rename.
        if (e.getDisplayName() != before) {
            ini.writeString(QString::fromLatin1(kInCardsSection), e.keyName, e.getDisplayName());
            changed = true;
        }
    }
    readChannelLinks(ini, e);
    if (renamed)
        *renamed = changed;
    // One linked entry is enough to switch the mode on for the whole list; no entry switches it
    // off.
    if (e.inMapDev != 0)
        list.matrixLinkMode = true;
    if (e.subChannel == 0 && e.isDecoder())
        assignDecoderPairIndex(list, e);
    if (list.cropsSupported && canHaveSubWins(e))
        readSubWins(ini, e);
    if (options.supportDecoder && e.isDecoder())
        list.decoderInputsPresent = true;
    if (options.supportVNC && e.isDecoderOrVNC())
        list.vncInputsPresent = true;
    return e;
}

ChannelLoadResult loadInputChannels(ChannelList& list, EncryptIniFile& ini,
                                    const CardReport& report, const ChannelBuildOptions& options,
                                    const QString& signalsPath) {
    ChannelLoadResult result;
    list.clear();
    std::optional<SignalNames> handed;
    if (!signalsPath.isEmpty())
        handed = readSignalsFile(signalsPath);
    result.signalsFileFound = handed.has_value();
    const SignalNames none;

    list.matrixLinkMode = options.matrixMustCfg;
    list.cropsSupported = cropsSupportedFor(report, options);
    list.vgaAutoSupported = vgaAutoSupportedFor(options);

    for (const ChannelEntryDesc& desc : describeChannelEntries(report, options)) {
        bool renamed = false;
        addInputChannel(list, ini, desc, handed ? *handed : none, options, &renamed);
        if (renamed)
            ++result.renamed;
    }
    list.rebuildValidChannels();
    result.entries = list.count();

    // With no renames the file can go at once and storeNow is not called. If storing fails, the
    // file stays, so a later build can apply the names again.
    if (handed) {
        // The names live on in the device-data file; only then may their source go.
        if (result.renamed == 0 || storeNow(ini)) {
            result.signalsFileRemoved = QFile::remove(signalsPath);
            if (!result.signalsFileRemoved) {
                debugLog(QStringLiteral("Channels"),
                         QStringLiteral("cannot remove %1").arg(signalsPath));
            }
        } else {
            debugLog(QStringLiteral("Channels"),
                     QStringLiteral("names of %1 not stored; the file stays").arg(signalsPath));
        }
    }
    return result;
}

}  // namespace vx
