#pragma once

#include <QString>
#include <QStringList>
// Once a restore (or a sync) has put another configuration's files in place, the running
// console must not write what it holds in memory over them: its accounts, settings and
// layout are those of the files that were just replaced. The restore marks the process;
// every save on the way out asks first. Nothing clears the mark but a new process.

namespace vx {

void markFilesRestored();
bool filesRestored();
// Tests only: a fresh process.
void clearFilesRestoredForTests();

// A notice for the operator at the console's next start (a restore restarts the console),
// kept in the data root's "temp/RestoreNotes.txt" (UTF-8, one notice a line). False when it
// cannot be kept.
bool keepNoticeForNextStart(const QString& text);
// The notices kept by the run before, once: the file is removed.
QStringList takeNoticesOfLastRun();

}  // namespace vx
