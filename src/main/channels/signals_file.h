#pragma once
// "signals.txt": channel names a peer console hands over through the device folder's
// "restore" folder, one line "<channel>.<sub-channel>=<name>" each. The list build applies
// the names and removes the file only after they are applied and stored, so a failed
// build or a failed save leaves the file for the next build.

#include <QString>
#include <QStringList>
#include <optional>

namespace vx {

inline constexpr const char* kSignalsFileName = "signals.txt";
// A larger file is no name list: it is moved aside instead of read.
inline constexpr qint64 kMaxSignalsFileBytes = 1024 * 1024;

// Name lines as read: a value is the text after the first "=" of the first line whose text
// before it equals the key (without regard to case).
class SignalNames {
public:
    SignalNames() = default;
    explicit SignalNames(QStringList lines) : lines_(std::move(lines)) {}
    // Lines split at CR LF, CR or LF.
    static SignalNames fromText(const QString& text);

    bool isEmpty() const { return lines_.isEmpty(); }
    const QStringList& lines() const { return lines_; }
    QString value(const QString& key) const;
    // The value of the key "<channel>.<sub-channel>".
    QString value(int channel, int subChannel) const;

private:
    QStringList lines_;
};

// The file's path in the current device folder's "restore" folder.
QString signalsFilePath();

// Reads the file (a byte-order mark selects UTF-8 or UTF-16, else the system code page).
// nullopt when there is no file or it cannot be read; an oversized file is moved aside and
// gives nullopt.
std::optional<SignalNames> readSignalsFile(const QString& path);

}  // namespace vx
