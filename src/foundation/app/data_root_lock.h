#pragma once
// One console at a time on a data root. Two consoles on one data root would each keep their
// own copy of the accounts, scenes and settings in memory and write it over the other's, so a
// console holds a lock on a file of its data root ("console.lock") for as long as it runs, and
// a second start on the same data root says so and ends.
//
// The lock belongs to the process (flock on a descriptor no started program inherits): the
// system lets go of it when the console ends in any way, so the file a crashed console leaves
// behind does not block the next start.
//
// The lock file is opened without following a link and without truncating: a lock file that
// is a link, a folder, a pipe or a device, or one the console may not open (another system
// user's), is refused with the reason, and the console does not start. Only a data root on a
// read-only mount starts without the lock: nothing can be written there, so nothing of a
// second console's can be overwritten, and the operator is told that nothing can be saved.

#include "foundation/lang/text_table.h"

#include <QString>
#include <span>

namespace vx {

class DataRootLock {
public:
    enum class State {
        Held,      // this process holds the data root
        InUse,     // another process holds it
        Refused,   // the lock cannot be taken: refusal() says why
        ReadOnly,  // the data root is on a read-only mount: nothing to guard, nothing saved
    };
    // Why the last take() was Refused: an errno, or kNotAFile.
    static constexpr int kNotAFile = -1;
    int refusal() const { return refusal_; }

    DataRootLock() = default;
    DataRootLock(const DataRootLock&) = delete;
    DataRootLock& operator=(const DataRootLock&) = delete;
    ~DataRootLock();

    // Takes the lock of `root` without waiting. The file names the holder's process id.
    State take(const QString& root);
    void release();
    // The process id written by the holder of `root`'s lock; 0 when none can be read.
    static qint64 holderOf(const QString& root);

private:
    int fd_ = -1;
    int refusal_ = 0;
};

// "console.lock" in `root`.
QString dataRootLockFile(const QString& root);

// The text a second start shows: the data root and the running console's process id.
QString dataRootInUseText(const QString& root, qint64 holder);
// The text of a start refused because the lock cannot be taken (`why`: refusal()).
QString dataRootLockRefusedText(const QString& root, int why);
// The text of a start on a read-only data root.
QString dataRootReadOnlyText(const QString& root);
std::span<const TranslatedText> dataRootLockTexts();

}  // namespace vx
