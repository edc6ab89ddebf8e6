#pragma once
// Names of camera snapshots. A silent snapshot goes into the configured folder as
// "IPC_<address>_Channel_<channel>_<yyyyMMddhhmmss>.BMP" (capture mode 0) or ".JPG" (mode 1);
// characters of the address that would lead into another folder or are not allowed in a
// file name are left out. A snapshot saved through the file dialog takes the extension of the
// chosen file type.

#include <QDateTime>
#include <QString>

namespace vx::codecs {

// The file of a silent snapshot; empty for a capture mode other than 0 and 1 or an empty
// folder.
QString silentSnapshotFile(const QString& folder, const QString& address, int channel,
                           const QDateTime& when, int captureMode);

// A text with path and reserved file-name characters ("/", "\", ":", "*", "?", quotes, "<",
// ">", "|", control characters) removed, and no leading dot.
QString fileNamePart(const QString& text);

// The save dialog's choice: filter 1 (bitmaps) gives the name with ".BMP" and mode 0, filter 2
// (JPEG) ".JPG" and mode 1; other filters give an empty name.
struct SnapshotTarget {
    QString fileName;
    int mode = -1;
};
SnapshotTarget snapshotTargetForFilter(const QString& chosen, int filterIndex);

}  // namespace vx::codecs
