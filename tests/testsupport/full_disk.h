#pragma once
// A folder of the data root that refuses writes, as a full disk does: while a FullDisk lives
// (or until lift()), every file the console writes below the folder through its atomic
// writes fails with ENOSPC before the file is touched.

#include "foundation/app/file_io.h"

#include <QString>
#include <cerrno>

namespace vx::test {

class FullDisk {
public:
    explicit FullDisk(QString folder) : folder_(std::move(folder)) {
        injectWriteFailureForTests(folder_, ENOSPC);
    }
    ~FullDisk() { lift(); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Space is back: writes below the folder work again.
    void lift() { injectWriteFailureForTests(folder_, 0); }

private:
    QString folder_;
};

}  // namespace vx::test
