#pragma once
// The ".daved" package: one file that carries named files. Backup packages, the TCP data
// sync's package and the sync package all share it (each with its own flags and names).
//
// Little-endian: the magic 0x36D8E5A7, a 32-bit flags word, then records until the end of
// the file. A record is a 32-bit name length (at most 255), the name in GBK, a 32-bit data
// size and the data.
//
// The console closes the packages it writes: a first record "|~PackageHead" says that the
// package ends with the record "|~PackageEnd", whose data are the number of records before it
// and the package's length up to it (two 32-bit words). Every reader of the format skips records
// whose names it does not know, so older consoles read these packages as before; a package
// they write has no head record and is read as it stands. A package with the head record
// whose end record is missing or does not match was cut and is refused whole. Neither record
// is handed on as one of the package's records.
//
// A package is always read whole and checked before anything of it is used.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

class QIODevice;

namespace vx::backup {

inline constexpr quint32 kPackageMagic = 0x36D8E5A7;
inline constexpr int kMaxStoredNameBytes = 255;
// A package is held in memory whole; a larger file is not a configuration package.
inline constexpr qint64 kMaxPackageBytes = qint64{1} << 30;
inline constexpr char kPackageHeadRecord[] = "|~PackageHead";
inline constexpr char kPackageEndRecord[] = "|~PackageEnd";

struct PackageRecord {
    QString name;  // as stored (GBK decoded)
    QByteArray data;
};

struct Package {
    quint32 flags = 0;
    QList<PackageRecord> records;
};

// Where a record's data lies in a package file.
struct PackageEntry {
    QString name;  // as stored (GBK decoded)
    qint64 offset = 0;
    qint64 size = 0;
};

// A package file checked whole whose data stays in the file until it is used.
struct PackageIndex {
    QString file;
    quint32 flags = 0;
    QList<PackageEntry> entries;
    // The data of one entry (at most `maxBytes`); nothing when it cannot be read.
    std::optional<QByteArray> read(const PackageEntry& entry, qint64 maxBytes) const;
};

// Incomplete: a closed package whose end record is missing or does not match (cut at a record).
enum class PackageFault {
    None, ShortHeader, BadMagic, NameTooLong, Truncated, Incomplete, TooLarge, Unreadable
};

struct PackageParse {
    std::optional<Package> package;
    PackageFault fault = PackageFault::None;
    qsizetype recordIndex = -1;  // the record the fault was found in
};

class PackageWriter {
public:
    explicit PackageWriter(quint32 flags);
    // False (nothing added) for a name whose GBK form is empty or longer than 255 bytes.
    bool add(const QString& name, QByteArrayView data);
    // The closed package: the records added so far and the end record.
    QByteArray bytes() const;

private:
    QByteArray bytes_;
    quint32 records_ = 0;
};

// Writes a package straight into a device record by record, so a large package is never
// held in memory; the same bytes as PackageWriter.
class PackageStreamWriter {
public:
    PackageStreamWriter(QIODevice& out, quint32 flags);
    // False for a bad name (as PackageWriter::add; nothing written) or when the device
    // refused the bytes (writeFailed() then tells).
    bool add(const QString& name, QByteArrayView data);
    // Writes the end record; a package without it is refused as cut. False when the device
    // refused the bytes.
    bool finish();
    bool writeFailed() const { return writeFailed_; }

private:
    bool put(QByteArrayView bytes);
    QIODevice& out_;
    bool writeFailed_ = false;
    quint32 records_ = 0;
    qint64 written_ = 0;
};

// The flags word of a package, or nothing when the bytes do not start with the magic and a
// flags word.
std::optional<quint32> packageFlags(QByteArrayView bytes);
// Reads every record; any fault refuses the whole package.
PackageParse parsePackage(QByteArrayView bytes);
// Reads a package file whole (at most kMaxPackageBytes) and parses it.
PackageParse readPackageFile(const QString& path);

struct PackageIndexRead {
    std::optional<PackageIndex> index;
    PackageFault fault = PackageFault::None;
    qsizetype recordIndex = -1;
};
// Checks a package file whole as parsePackage() does, reading only the record heads (a large
// package is never held in memory).
PackageIndexRead readPackageIndex(const QString& path);
// The flags of a package file (only its first eight bytes are read).
std::optional<quint32> readPackageFileFlags(const QString& path);

// A name read from a package that may become a file name: a bare name (no folder part,
// no "..", no drive colon, no control character) that holds no "|" either.
bool isPackageBareName(const QString& name);

}  // namespace vx::backup
