/*
 * Moves channel settings between ChannelData entries and the device-data INI file. Both directions
 * build their keys with the same small helpers, so reader and writer agree on the layout. Reading
 * bounds or replaces out-of-range link kinds, matrix kinds and crop counts, while saving drops
 * many keys that hold no setting. Names, links and crops are read by separate functions so the
 * list build can apply a handed-over name in between.
 */
#include "main/channels/channel_store.h"

#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/resource_texts.h"
#include "main/channels/channel_list.h"
#include "main/channels/channel_names.h"
#include "main/channels/signal_sets.h"

namespace vx {

namespace {

const QString kInCards = QString::fromLatin1(kInCardsSection);
const QString kSubWin = QString::fromLatin1(kSubWinSection);

QString key(const ChannelData& e, const char* suffix) {
    return e.keyName + QLatin1String(suffix);
}

QString idKey(const ChannelData& e, int mode) {
    return e.keyName + QStringLiteral(".InMapIDStr") + QString::number(mode);
}

// Crop 0 of InCard_3.1 gets the prefix "InCard_3.1.0.".
QString cropPrefix(const ChannelData& e, int index) {
    return e.keyName + u'.' + QString::number(index) + u'.';
}

// Checks the number before the cast, so a stored 2 or 12 becomes ctCtrl instead of an unlisted
// enum value.
ComType readMatrixKind(int value) {
    switch (value) {
        case 1:
        case 3:
        case 5:
        case 7:
        case 9:
            return static_cast<ComType>(value);
        default:
            return ComType::ctCtrl;
    }
}

}  // namespace

void readChannelName(const EncryptIniFile& ini, ChannelData& e) {
    e.setUserName(ini.readString(kInCards, e.keyName, QString()));
}

void readChannelSettings(const EncryptIniFile& ini, ChannelData& e) {
    readChannelName(ini, e);
    readChannelLinks(ini, e);
}

void readChannelLinks(const EncryptIniFile& ini, ChannelData& e) {
    e.inMapStrmMediaServer = ini.readInteger(kInCards, key(e, ".InMapStrmMediaServer"), -1);
    const int dev = ini.readInteger(kInCards, key(e, ".InMapDev"), 0);
    // A stored 2 is kept on a linkable type, while 3, -1 or any value on another type gives 0. It
    // relies on signalType being set before the links are read.
    e.inMapDev =
        dev >= 0 && dev <= 2 && isLinkableType(e.signalType) ? static_cast<std::uint8_t>(dev) : 0;
    e.inMapMatrix = readMatrixKind(ini.readInteger(kInCards, key(e, ".InMapMatrix"), 0));
    e.inMapPort = ini.readInteger(kInCards, key(e, ".InMapPort"), 0);
    e.inMapInput = ini.readInteger(kInCards, key(e, ".InMapInput"), 0);
    for (int m = 0; m < ChannelData::kModeCount; ++m)
        e.inMapIDStr[static_cast<std::size_t>(m)] = ini.readString(kInCards, idKey(e, m));
    e.setDecoderMode(wndModeFromInt(ini.readInteger(kInCards, key(e, ".DecoderMode"), 0)));
}

bool canHaveSubWins(const ChannelData& e) {
    return e.signalType != SignalType::NoType && e.signalType != SignalType::NETGround &&
           e.channel > 0;
}

void readSubWins(const EncryptIniFile& ini, ChannelData& e) {
    // The cap limits only the upper side; a zero or negative count simply skips the loop.
    const int count = std::min(ini.readInteger(kSubWin, key(e, ".SubWinCnt"), 0), kMaxSubWins);
    const QString defCaption = resText("SDefSubWinCaption");
    for (int j = 0; j < count; ++j) {
        const QString p = cropPrefix(e, j);
        // Keys count from 0 but default captions from 1, so a missing caption for crop 0 gets the
        // default text followed by 1.
        const QString caption =
            ini.readString(kSubWin, p + u"Caption", defCaption + QString::number(j + 1));
        const Rect rect{
            ini.readInteger(kSubWin, p + u"Left", 0), ini.readInteger(kSubWin, p + u"Top", 0),
            ini.readInteger(kSubWin, p + u"Right", 0), ini.readInteger(kSubWin, p + u"Bottom", 0)};
        // Appends without clearing, so the entry should hold no crops beforehand or they would be
        // doubled.
        e.addSubWin(caption, rect);
    }
}

namespace {

// Writes or deletes keys in the INI object only; it does not call updateFile() itself.
void saveOne(EncryptIniFile& ini, bool cropsSupported, const ChannelData& e) {
    const QString display = e.getDisplayName();
    // A default name is stored as empty text, so the entry follows its default name on the next
    // read instead of pinning the present wording.
    ini.writeString(kInCards, e.keyName, display != e.getDefaultName() ? display : QString());
    ini.writeInteger(kInCards, key(e, ".InMapStrmMediaServer"), e.inMapStrmMediaServer);
    if (e.inMapDev != 0) {
        ini.writeInteger(kInCards, key(e, ".InMapDev"), e.inMapDev);
        ini.writeInteger(kInCards, key(e, ".InMapMatrix"), toIndex(e.inMapMatrix));
        ini.writeInteger(kInCards, key(e, ".InMapPort"), e.inMapPort);
    } else {
        // Unlinking removes the kind, which then reads back as 0. A port of 1 or more is still
        // kept.
        ini.deleteKey(kInCards, key(e, ".InMapDev"));
        if (e.inMapPort < 1)
            ini.deleteKey(kInCards, key(e, ".InMapPort"));
        else
            ini.writeInteger(kInCards, key(e, ".InMapPort"), e.inMapPort);
    }
    // Handled apart from the link kind: an input number of 1 or more is stored even for an
    // unlinked entry.
    if (e.inMapInput >= 1)
        ini.writeInteger(kInCards, key(e, ".InMapInput"), e.inMapInput);
    else
        ini.deleteKey(kInCards, key(e, ".InMapInput"));
    for (int m = 0; m < ChannelData::kModeCount; ++m) {
        const QString& id = e.inMapIDStr[static_cast<std::size_t>(m)];
        if (id.isEmpty())
            ini.deleteKey(kInCards, idKey(e, m));
        else
            ini.writeString(kInCards, idKey(e, m), id);
    }
    ini.writeInteger(kInCards, key(e, ".DecoderMode"), static_cast<int>(e.getDecoderMode()));
    // Without crop support the SubWin section is left untouched, so crops stored earlier survive a
    // session with a controller that takes none.
    if (!cropsSupported || !canHaveSubWins(e))
        return;
    // readSubWins stops at this count, so crop keys with a higher index are not read back.
    ini.writeInteger(kSubWin, key(e, ".SubWinCnt"), static_cast<qint64>(e.subWins.size()));
    for (std::size_t j = 0; j < e.subWins.size(); ++j) {
        const SubWinData& crop = *e.subWins[j];
        const QString p = cropPrefix(e, static_cast<int>(j));
        // A caption is a value line of the file like a name: keep it on its line.
        ini.writeString(kSubWin, p + u"Caption", cleanChannelName(crop.caption));
        ini.writeInteger(kSubWin, p + u"Left", crop.rect.left);
        ini.writeInteger(kSubWin, p + u"Top", crop.rect.top);
        ini.writeInteger(kSubWin, p + u"Right", crop.rect.right);
        ini.writeInteger(kSubWin, p + u"Bottom", crop.rect.bottom);
    }
}

}  // namespace

// `only` is matched by address, so an entry that is not in this list writes nothing.
void saveChannelData(EncryptIniFile& ini, const ChannelList& list, const ChannelData* only) {
    for (const auto& e : list.channels()) {
        if (only && e.get() != only)
            continue;
        saveOne(ini, list.cropsSupported, *e);
    }
}

}  // namespace vx
