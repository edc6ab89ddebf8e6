#pragma once
// Whole-file reads and writes. Writes go through a temporary file and a rename, so a failed
// save never loses the previous file.

#include <QByteArray>
#include <QString>
#include <optional>

namespace vx {

// Creates the file's folder with all missing parents, then writes `data` atomically.
bool writeFileAtomic(const QString& path, const QByteArray& data);

// The whole file, or nullopt when it cannot be opened. Files larger than `maxBytes` are
// refused (nullopt) so a damaged or hostile file cannot exhaust memory.
std::optional<QByteArray> readWholeFile(const QString& path,
                                        qint64 maxBytes = qint64{256} * 1024 * 1024);

// Moves a damaged file aside as "<name>.damaged-<yyyyMMddHHmmss>" so that the next save does
// not overwrite it; returns the new path, or an empty text when the move failed.
QString keepDamagedFileAside(const QString& path);

}  // namespace vx
