/*
 * Locates, reads and searches the list of channel names. Bytes pass a size check, are decoded and
 * split into lines, and each lookup then scans those lines from the top. A missing, oversized or
 * unreadable file gives no list at all, which callers can tell from an empty one.
 */
#include "main/channels/signals_file.h"

#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/ini/ini_file.h"
#include "foundation/settings/device_paths.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace vx {

SignalNames SignalNames::fromText(const QString& text) {
    // CR LF comes first so that the pair counts as one break; matching CR alone first would leave
    // an empty line after each name.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // A final line break ends the last line; it does not start an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return SignalNames(std::move(lines));
}

QString SignalNames::value(const QString& key) const {
    for (const QString& line : lines_) {
        const qsizetype eq = line.indexOf(u'=');
        // The whole text before the sign must match, spaces included. With "1.2=A=B" the key "1.2"
        // gives "A=B".
        if (eq >= 0 && QStringView(line).left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

QString SignalNames::value(int channel, int subChannel) const {
    return value(QString::number(channel) + u'.' + QString::number(subChannel));
}

QString signalsFilePath() {
    return resolveCaseInsensitive(getDeviceRestorePath(), QString::fromLatin1(kSignalsFileName));
}

std::optional<SignalNames> readSignalsFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    // Checked before reading, so an oversized file is moved aside and not met again by the next
    // build.
    if (info.size() > kMaxSignalsFileBytes) {
        const QString aside = keepDamagedFileAside(path);
        debugLog(QStringLiteral("Channels"),
                 QStringLiteral("%1 is too large for a name list; moved to %2").arg(path, aside));
        return std::nullopt;
    }
    const auto bytes = readWholeFile(path, kMaxSignalsFileBytes);
    if (!bytes) {
        debugLog(QStringLiteral("Channels"), QStringLiteral("cannot read %1").arg(path));
        return std::nullopt;
    }
    return SignalNames::fromText(IniFile::decodeText(*bytes));
}

}  // namespace vx
