// The backup service as the console composes it: at its start, the staging folders a restore
// stopped half-way left in the data root go; the folder of a restore that runs stays.

#include "main/services/package_backup.h"
#include "main/services/main_services.h"
#include "testsupport/event_wait.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vx {
namespace {

TEST(PackageBackupStart, StaleStagingFoldersGoAndALiveOneStays) {
    test::TempDataRoot root;
    root.write(QStringLiteral("temp/stage-Gone01/0"), QByteArray(128 * 1024, 'a'));
    root.write(QStringLiteral("temp/stage-Gone01/prev-0"), "previous");
    root.write(QStringLiteral("temp/stage-Live01/0"), "being placed");
    // The restore of another console on this data root holds its folder's lock.
    const QByteArray lockPath = QFile::encodeName(root.file(QStringLiteral("temp/stage-Live01/owner.lock")));
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    MainServices services;
    addPackageBackup(services);
    EXPECT_TRUE(test::eventually(
        [&] { return !QFileInfo::exists(root.file(QStringLiteral("temp/stage-Gone01"))); }, 30000));
    services.backup.reset();  // waits for its disk work
    EXPECT_EQ(root.read(QStringLiteral("temp/stage-Live01/0")), "being placed");
    ::close(lock);
}

}  // namespace
}  // namespace vx
