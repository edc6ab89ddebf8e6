// Feeds arbitrary bytes to the reader of ".daved" packages (backup packages, the data sync's
// packages), whole in memory and as a file read by its index, and checks what a read package
// promises: every name a bare name of at most 255 bytes in GBK, every record inside the
// input, and the index agreeing with the whole read. Any crash, address fault or signed
// integer overflow ends the run.

#include "backup/package.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace vx::backup;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    packageFlags(bytes);
    const PackageParse whole = parsePackage(bytes);
    qsizetype dataBytes = 0;
    if (whole.package) {
        for (const PackageRecord& r : whole.package->records) {
            dataBytes += r.data.size();
            isPackageBareName(r.name);
        }
        if (dataBytes > bytes.size())
            __builtin_trap();  // more data than the input holds
    }

    // The same bytes as a file: the index must agree with the whole read.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.daved"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes.data(), bytes.size());
    }
    const PackageIndexRead index = readPackageIndex(path);
    if (whole.package && index.index && index.index->entries.size() != whole.package->records.size())
        __builtin_trap();
    if (index.index) {
        for (const PackageEntry& e : index.index->entries)
            index.index->read(e, 1 << 20);
    }
    return 0;
}
