#pragma once
// How the communications monitor shows, saves and sends frames: the texts of a record's
// columns, the lines of a saved file, the bytes of a hand-typed frame and the history of
// sent texts.

#include "foundation/lang/resource_texts.h"
#include "foundation/monitor/monitor_record.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace vx {

inline constexpr int kMonitorHistoryLimit = 10;
inline constexpr int kMonitorSendBufferBytes = 4096;

// The kind column of a frame copied to the standby controller: "备用<kind>" in the current
// language ("Standby Controller").
QString standbyMonitorKind(const QString& kind);
// The registered texts of the monitor (for the language files).
std::span<const RegisteredText> monitorTexts();

// "hh:mm:ss.zzz".
QString monitorTimeText(const QDateTime& time);
// The bytes as text in the system code page, or each byte as two upper-case hexadecimal
// characters followed by a blank.
QString monitorDataText(const QByteArray& data, bool ascii);
// "[time][kind][port] data".
QString monitorSaveLine(const MonitorRecord& record, bool ascii);
// Writes one line per record, oldest first, in the system code page. False when the file
// cannot be written.
bool saveMonitorRecords(const QList<MonitorRecord>& records, bool ascii, const QString& path);

// The bytes of a typed text: with `ascii` the trimmed text in the system code page;
// otherwise its hexadecimal characters read two at a time (a pair that is no number gives
// 0, an odd last character is a byte of its own). Empty for no bytes; nothing when there
// are more bytes than the send buffer holds.
std::optional<QByteArray> monitorSendBytes(const QString& text, bool ascii);

// The history after sending `text`: a new text goes on top, a known one moves to the top,
// at most ten are kept.
QStringList pushMonitorHistory(QStringList history, const QString& text);

}  // namespace vx
