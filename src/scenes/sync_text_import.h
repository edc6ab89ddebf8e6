#pragma once
// The display-wall links and wall group captions a data sync leaves in the device restore
// folder: "lgconfig.txt" (first line "device=pc" from a console or "device=mobile" from a
// mobile client, then "<group>=<mode>,<address>,<port>,<open-close type>,<command delay>,
// <cells may open and close>[,<panel protocol>]") and "lgCap.txt" ("<group>=<caption>").

#include <QString>
#include <QStringList>
#include <map>

namespace vx {

class LargeConfig;

namespace scene {

// The key=value lines of a sync text file (the first line of a key wins; lines without "="
// are skipped; keys are trimmed).
std::map<QString, QString> syncKeyValues(const QStringList& lines);

// Sets a group's display-wall link from its lgconfig.txt value. Fewer than six fields, or a
// mode code that names no link, leave the link as it was (false). A mobile client's codes 0
// and 1 mean no link: the link is reset and nothing else is read.
bool applyLargeLink(LargeConfig& link, const QString& value, bool fromMobile);

}  // namespace scene
}  // namespace vx
