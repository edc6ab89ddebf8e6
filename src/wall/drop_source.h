#pragma once
// Drag data that names a source for the wall canvas. Source panels start a QDrag with it; the
// canvas accepts it only from the same process.

#include <QString>
#include <optional>

class QMimeData;

namespace vx {

inline constexpr char kWallSourceMimeType[] = "application/x-vx-wall-source";

// New drag data naming the source (ownership passes to the caller, usually a QDrag).
QMimeData* newWallSourceMimeData(const QString& sourceName);
// The source name, or none when the data does not come from this process's source panels.
std::optional<QString> wallSourceName(const QMimeData* data);

}  // namespace vx
