#pragma once
// Rebuilds the channel list after a connection: clears it, makes the entries of the card
// report, gives each its stored settings from the device-data "Config.ini", applies the
// names of a peer's "signals.txt", reads the crops, and rebuilds the usable entries.

#include "main/channels/channel_entries.h"
#include "main/channels/signals_file.h"

#include <QString>

namespace vx {

class ChannelData;
class ChannelList;
class EncryptIniFile;

struct ChannelLoadResult {
    int entries = 0;
    int renamed = 0;                  // entries renamed by "signals.txt"
    bool signalsFileFound = false;    // a name list was read
    bool signalsFileRemoved = false;  // ... applied, stored, and its file removed
};

// Creates one entry at the end of the list from its description: stored settings, a name
// from `names` (written to the file at once), its main entry, its decoder icon from the
// list's running decoder count, its crops when the controller takes them, and the
// "inputs present" flags. Returns the entry and whether `names` renamed it.
ChannelData& addInputChannel(ChannelList& list, EncryptIniFile& ini, const ChannelEntryDesc& desc,
                             const SignalNames& names, const ChannelBuildOptions& options,
                             bool* renamed = nullptr);

// The whole build. `signalsPath` is the name list to apply (signalsFilePath() in the
// console); an empty path applies none. The file is removed once its names are stored:
// at once when it renamed nothing, else after the device-data file was written.
ChannelLoadResult loadInputChannels(ChannelList& list, EncryptIniFile& ini,
                                    const CardReport& report, const ChannelBuildOptions& options,
                                    const QString& signalsPath);

}  // namespace vx
