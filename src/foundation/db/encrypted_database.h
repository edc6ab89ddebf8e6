#pragma once
// A SQLite database file encrypted with SQLCipher under a key. Every statement takes its
// values as bound parameters ("?" placeholders); no value is ever pasted into SQL text.
// Failures come back as false with the reason; nothing throws.

#include "foundation/lang/resource_texts.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <span>

struct sqlite3;
struct sqlite3_stmt;

namespace vx {

// One result row while a query runs; values by column name.
class SqlRow {
public:
    explicit SqlRow(sqlite3_stmt* statement) : statement_(statement) {}
    QVariant value(const QString& column) const;
    QString text(const QString& column) const { return value(column).toString(); }
    qint64 integer(const QString& column) const { return value(column).toLongLong(); }
    QVariant value(int index) const;

private:
    sqlite3_stmt* statement_;
};

// Why the last call failed, as the operator is told it (databaseFailureText).
enum class DatabaseFailure {
    None,
    Busy,          // another connection held the file longer than the wait allows
    NotADatabase,  // not a database under the key (damaged, cut, or another key)
    Damaged,       // a database whose pages are damaged or missing
    DiskFull,
    ReadWrite,     // the system refused a read or write of the file (a full disk, an I/O error)
    NoRights,      // read-only file or folder, no rights
    CannotOpen,    // the file or its folder cannot be opened or made
    Refused,       // not opened: the file failed the data root's gate (a link out, not a file)
    Other,
};

class EncryptedDatabase {
public:
    EncryptedDatabase() = default;
    ~EncryptedDatabase();
    EncryptedDatabase(const EncryptedDatabase&) = delete;
    EncryptedDatabase& operator=(const EncryptedDatabase&) = delete;

    // Opens the file with the key; `create` allows a missing file to be made. Fails (false)
    // when the file is not a database under that key. An empty key opens a plain
    // (unencrypted) SQLite file.
    // A file of the data root is opened only when it passes the gate (data_file_gate.h):
    // otherwise false, with Refused, and nothing is opened or made.
    bool open(const QString& path, const QByteArray& key, bool create, QString* error = nullptr);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // Why the last open or statement failed (None after one that worked).
    DatabaseFailure failure() const { return failure_; }

    // Runs one statement that returns no rows.
    bool exec(const QString& sql, const QVariantList& binds = {}, QString* error = nullptr);
    // Runs one statement and calls onRow per row; onRow returning false stops early (still a
    // success).
    bool query(const QString& sql, const QVariantList& binds,
               const std::function<bool(const SqlRow&)>& onRow, QString* error = nullptr);
    // The first column of the first row, or an invalid value.
    QVariant scalar(const QString& sql, const QVariantList& binds = {}, QString* error = nullptr);

private:
    sqlite3_stmt* prepare(const QString& sql, const QVariantList& binds, QString* error);
    void setError(QString* error, const QString& what) const;

    void noteResult(int code);

    sqlite3* db_ = nullptr;
    DatabaseFailure failure_ = DatabaseFailure::None;
};

// How long a statement waits for another connection of the same file (the window's writes
// of the operation log, an export reading it on a worker) before it fails as busy.
inline constexpr int kDatabaseBusyWaitMs = 2000;

// The reason in the operator's language.
QString databaseFailureText(DatabaseFailure failure);
std::span<const RegisteredText> databaseTexts();

}  // namespace vx
