#pragma once
// How the decoder source catalogue is stored.
//
// Binary files in the Config folder of the data root:
//   DecoderSource.dat    16-byte header (count, padding, save time as a day number) and one
//                        532-byte record per local source;
//   DecoderSrcGroup.dat  344-byte group records in pre-order, each naming the member-list file
//                        of its group;
//   {GUID}.dat           a group's member identifiers, one per line (CR LF).
// Texts are system code page bytes in fixed fields, NUL-terminated: a field of N bytes holds
// at most N - 1 bytes of text, when read as when written. Integers are little-endian.
//
// INI forms (keys of one section) serve the exchange files; the catalogue settings are five
// "Cfg." keys of the main configuration's "DEC" section.
//
// Saves go through a temporary file and a rename and report failure; files that hold camera
// passwords are readable by their owner only. A source file read whole whose size does not
// match its record count is damaged: it loads nothing, and a copy of it and of the group file
// (whose member lists then stay) is kept beside them before any save replaces them. A source
// file that cannot be opened or read is not damaged: it loads nothing, stays as it is, and no
// save replaces it while it cannot be read. A damaged group file loads what is whole and
// reports the rest.

#include "codecs/sources/dec_source.h"
#include "foundation/lang/resource_texts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <span>

namespace vx {
class EncryptIniFile;
}

namespace vx::codecs {

inline constexpr int kSourceHeaderSize = 16;
inline constexpr int kSourceRecordSize = 532;
// The most local sources a source file holds (ten times a large site's catalogue, a 70 MB
// file): a load refuses a larger file, so no save, import or add goes past it.
inline constexpr int kMaxLocalSources = 131072;
inline constexpr int kGroupRecordSize = 344;
// The longest texts the source and group records keep, in GBK bytes (each field holds one
// byte more, its NUL): a longer text would be cut when saved, so editors refuse it.
inline constexpr int kSourceAddressBytes = 128;  // a source's address
inline constexpr int kSourceNameBytes = 128;     // a source's name, a group's title
inline constexpr int kSourceAccountBytes = 33;   // a source's user name and password
inline constexpr int kSourceLocalBytes = 32;     // a source's local id and password
inline constexpr int kSourceServerIpBytes = 16;  // its 28181 server's address
inline constexpr char kSourceFileName[] = "DecoderSource.dat";
inline constexpr char kGroupFileName[] = "DecoderSrcGroup.dat";
inline constexpr char kFactoryFileName[] = "CameraFactory.dat";

// What a load found wrong; empty when the file was whole.
struct LoadReport {
    bool loaded = false;  // the list (or tree) was replaced from the file
    QStringList problems;
    // A source file found damaged (nothing of it loaded), and the name it was kept under (empty
    // when it could not be moved aside).
    QString damagedFile;
    QString keptAs;
    // A source file that was there but could not be read (nothing of it loaded, nothing moved).
    QString unreadableFile;
};

// The texts of the catalogue files (registered on first use), with their built-in Chinese.
std::span<const RegisteredText> catalogueFileTexts();
// What the operator is told of a damaged or unreadable source file (registered texts
// "SDecSourceFileDamaged", "SDecSourceFileDamagedNotMoved" and "SDecSourceFileUnreadable");
// empty when the report names none.
QString damagedSourceFileText(const LoadReport& report);

// ---- Source file ----
QByteArray encodeSourceFile(const DecSourceList& list, double savedAt);
// Replaces the list from the file's records (profiles resolved through factories, which may be
// null). An empty file leaves the list as it was; so does a damaged one (a header cut short, a
// count that is not one, a size other than the header and count whole records), which is
// reported.
LoadReport decodeSourceFile(const QByteArray& data, DecSourceList& list,
                            const DecSrcFactoryMgr* factories);
// True when the bytes are no source file (an empty file is not damaged).
bool isDamagedSourceFile(QByteArrayView data);
// Config/DecoderSource.dat below the folder; a missing or unreadable file leaves the list as
// it was (unreadableFile of the report). A copy of a damaged file is kept beside it (damagedFile
// and keptAs of the report); the file stays until a save replaces it.
LoadReport loadSourceFile(const QString& configFolder, DecSourceList& list,
                          const DecSrcFactoryMgr* factories);
// Keeps a copy of a damaged file in its place, then replaces it; false (nothing written, the
// file as it was) when the file there cannot be read, no copy of a damaged one can be kept,
// or the new file cannot be written.
bool saveSourceFile(const QString& configFolder, const DecSourceList& list);

// ---- Group file and member lists ----
struct GroupRecord {
    QString path;  // "LocalNode", "LocalNode.0", ...
    int childCount = 0;
    QString name;
    QString title;
    QString listId;  // braced GUID of the member-list file
};
QByteArray encodeGroupRecord(const GroupRecord& r);
GroupRecord decodeGroupRecord(QByteArrayView bytes);  // kGroupRecordSize bytes
// Only braced GUID texts name member-list files.
bool isMemberListId(const QString& id);

// Loads the tree below `root` (which is cleared) from Config/DecoderSrcGroup.dat and the
// member lists; members resolve through `list`. With isRoot, a root left without groups and
// members gets every source of the list.
LoadReport loadGroupFile(const QString& configFolder, DecSourceNode& root,
                         const DecSourceList& list, bool isRoot = true,
                         const QString& rootPath = QStringLiteral("LocalNode"));
// Writes the member lists under fresh identifiers and the group file, then deletes the member
// lists the previous group file named. False when a file could not be written (the previous
// files then stay).
bool saveGroupFile(const QString& configFolder, const DecSourceNode& root,
                   const QString& rootPath = QStringLiteral("LocalNode"));

// ---- INI forms ----
void loadListFromIni(const EncryptIniFile& ini, const QString& section, DecSourceList& list,
                     const DecSrcFactoryMgr* factories, const QString& prefix);
void saveListToIni(EncryptIniFile& ini, const QString& section, const DecSourceList& list,
                   const QString& prefix);
void loadTreeFromIni(const EncryptIniFile& ini, const QString& section, DecSourceNode& node,
                     bool isRoot, const DecSourceList& list, const QString& prefix);
void saveTreeToIni(EncryptIniFile& ini, const QString& section, const DecSourceNode& node,
                   const QString& prefix);
// One source as its 17 comma-text fields.
QStringList sourceFields(const DecSource& s);

// ---- The catalogue ----
// Settings keys and the binary files of the local list and tree. A damaged source file loads
// no sources and no groups: the group file is moved aside with it.
LoadReport loadFromLegacyFiles(DecSourceMgr& mgr, const EncryptIniFile& ini, const QString& section,
                               const QString& configFolder,
                               const QString& defaultFactory = QString());
// Its two halves: the settings keys, on the thread that owns the configuration, and the
// files into a list and a tree, on any thread (a worker reads a large catalogue's).
void loadCatalogueSettings(DecSourceMgr& mgr, const EncryptIniFile& ini, const QString& section,
                           const QString& defaultFactory = QString());
LoadReport loadCatalogueFiles(DecSourceList& list, DecSourceNode& root,
                              const DecSrcFactoryMgr* factories, const QString& configFolder);
bool saveToLegacyFiles(const DecSourceMgr& mgr, EncryptIniFile& ini, const QString& section,
                       const QString& configFolder);
// Its two halves: the settings keys, on the thread that owns the configuration, and the
// binary files, which a worker may write (a catalogue of a hundred thousand sources is a file
// of 53 MB); false when a file could not be written.
void saveCatalogueSettings(const DecSourceMgr& mgr, EncryptIniFile& ini, const QString& section);
bool saveCatalogueFiles(const DecSourceMgr& mgr, const QString& configFolder);
void loadFromIni(DecSourceMgr& mgr, const EncryptIniFile& ini, const QString& section,
                 const QString& defaultFactory = QString());
void saveToIni(const DecSourceMgr& mgr, EncryptIniFile& ini, const QString& section);

// Stream media servers: prefix + ".Count", then ".Name", ".IP", ".Port" + index. Loading
// replaces the servers held.
void loadServersFromIni(StrmMediaSrvMgr& mgr, const EncryptIniFile& ini, const QString& section,
                        const QString& prefix);
void saveServersToIni(const StrmMediaSrvMgr& mgr, EncryptIniFile& ini, const QString& section,
                      const QString& prefix);

}  // namespace vx::codecs
