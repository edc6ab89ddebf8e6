#pragma once
// Scrambled container of settings files: the 4-byte magic 0C D2 8A 36, then the content
// compressed as one zlib stream (level 9) with every byte replaced through the settings code
// map. Readers accept plain content too: anything that is not longer than 4 bytes or does
// not start with the magic is taken as it stands.

#include "foundation/app/file_io.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>

namespace vx {

inline constexpr std::uint32_t kScrambledMagic = 0x368AD20C;
// Decoded content larger than this is refused as damaged.
inline constexpr qint64 kMaxScrambledContent = qint64{64} * 1024 * 1024;

// The container of `source` (all of it).
std::optional<QByteArray> encryptStream(QByteArrayView source);
// Writes the container of `source` as the file, atomically, only when encoding succeeded;
// readable by its owner only, as every settings file.
bool encryptStreamToFile(QByteArrayView source, const QString& fileName);

// Longer than 4 bytes and starting with the magic.
bool isEncryptedStream(QByteArrayView stream);

// The content of a container; nullopt when the container is damaged (a broken or truncated
// zlib stream, or content beyond `maxContent`). Plain content is returned as it stands with
// `allowPlain`, else nullopt.
std::optional<QByteArray> decryptStream(QByteArrayView source, bool allowPlain,
                                        qint64 maxContent = kMaxScrambledContent);

// A scrambled (or plain) settings file read: its content with status Ok; Missing, Unreadable
// (it could not be opened: it stays where it is), or Refused (too large, a container that
// does not decode, or with `allowPlain` plain content that is no settings text: moved aside
// to `keptAs`, logged and reported).
struct ScrambledFileRead {
    SettingsFileRead::Status status = SettingsFileRead::Status::Missing;
    std::optional<QByteArray> content;
    QString keptAs;
    UnreadReason why = UnreadReason::ReadError;  // with Unreadable
};
ScrambledFileRead readScrambledFile(const QString& fileName, bool allowPlain,
                                    qint64 maxBytes = kMaxSettingsFileBytes);

// decryptStream of a settings file's bytes; nullopt when the file is missing or unreadable.
// A file or content beyond `maxBytes`, or a container that does not decode, is refused
// (readSettingsFile: moved aside, logged and reported), so that a later save cannot replace
// it with the little that was read.
std::optional<QByteArray> decryptFileToStream(const QString& fileName, bool allowPlain,
                                              qint64 maxBytes = kMaxSettingsFileBytes);

}  // namespace vx
