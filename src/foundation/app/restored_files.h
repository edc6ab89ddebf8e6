#pragma once

#include <QString>
#include <QStringList>
// Once a restore (or a sync) has put another configuration's files in place, the running
// console must not write what it holds in memory over them: its accounts, settings and
// layout are those of the files that were just replaced. The restore marks the process;
// every save on the way out asks first. Nothing clears the mark but a new process.

namespace vx {

void markFilesRestored();
// Also true while a restore is under way (FilesBeingPlaced): the console's saves then write
// nothing, so none lands between the restore's reading of the package and its files.
bool filesRestored();
// Held for as long as a restore reads its package and places its files (any thread); the
// mark stays only when markFilesRestored() was called.
class FilesBeingPlaced {
public:
    FilesBeingPlaced();
    ~FilesBeingPlaced();
    FilesBeingPlaced(const FilesBeingPlaced&) = delete;
    FilesBeingPlaced& operator=(const FilesBeingPlaced&) = delete;
};
// Tests only: a fresh process.
void clearFilesRestoredForTests();

// A notice for the operator at the console's next start (a restore restarts the console),
// kept in the data root's "temp/RestoreNotes.txt" (UTF-8, one notice a line). False when it
// cannot be kept.
bool keepNoticeForNextStart(const QString& text);
// The notices kept by the run before, once: the file is removed.
QStringList takeNoticesOfLastRun();

}  // namespace vx
