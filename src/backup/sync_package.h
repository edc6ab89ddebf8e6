#pragma once
// The sync package of the advanced data sync: the ".daved" layout with bare names only.
// Flags: 1 the four sync text files (packed from the device backup folder, unpacked into the
// device restore folder), 2 the account file "UserData.vdt" (packed from the configuration
// folder, unpacked into "Config/sync", from where the account manager takes it over at the
// next start). A stored ".mdt" is read as ".vdt".
//
// The sync text files (GBK, CRLF lines) carry the operator-facing names:
//   signals.txt   "<channel>.<sub>=<name>"
//   scenes.txt    "<group>.<scene>=<name>"
//   lgconfig.txt  "device=pc", then "<group>=<conn mode>,<ip>,<port>,<open/close type>,
//                 <command delay>,<-1|0 cells may be switched>,<protocol>"
//   lgCap.txt     "<group>=<wall tab caption>"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace vx::backup {

namespace sync_content {
inline constexpr int kTexts = 1;
inline constexpr int kUsers = 2;
}  // namespace sync_content

const QStringList& syncTextFiles();

struct SyncFolders {
    QString deviceBackup;   // where the text files are written and packed from
    QString deviceRestore;  // where they are unpacked
    QString config;         // the account file's folder
    QString sync;           // where a received account file waits
    static SyncFolders current();
};

struct SyncTextData {
    struct Channel {
        int channel = 0;
        int subChannel = 0;
        QString name;
    };
    struct Scene {
        int group = 0;
        int scene = 0;
        QString name;
    };
    QList<Channel> channels;
    QList<Scene> scenes;
    int groups = 1;            // 4 in group mode
    QStringList groupCaptions;  // the wall tabs' captions
};

struct SyncTextFile {
    QString name;
    QByteArray bytes;
};
// The four text files' bytes; the display-wall lines come from the display-wall
// configuration of each group (read on the thread that owns it).
QList<SyncTextFile> syncTextFileBytes(const SyncTextData& data);
// Writes the text files into `folder` (each replaced).
bool writeSyncTextFiles(const QString& folder, const QList<SyncTextFile>& files);
bool writeSyncTextFiles(const QString& folder, const SyncTextData& data);

// Has `saveUsers` write the account file the package takes when it is missing (on the thread
// that owns the accounts); whether the file is there then.
bool ensureSyncAccountFile(const SyncFolders& folders, const std::function<bool()>& saveUsers);

// Writes the package; the text files are removed from the backup folder only after the
// package is written. `saveUsers` writes the account file when it is missing.
bool packSyncFile(int flags, const QString& file, const SyncFolders& folders,
                  const std::function<bool()>& saveUsers, QString* error = nullptr);

struct SyncRestore {
    bool ok = false;
    QString error;
    QStringList written;
};
// Checks the whole package (and a received account file) before anything is written.
SyncRestore restoreSyncFile(int flags, const QString& file, const SyncFolders& folders);

}  // namespace vx::backup
