#pragma once
// A SQLite database file encrypted with SQLCipher under a key. Every statement takes its
// values as bound parameters ("?" placeholders); no value is ever pasted into SQL text.
// Failures come back as false with the reason; nothing throws.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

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

class EncryptedDatabase {
public:
    EncryptedDatabase() = default;
    ~EncryptedDatabase();
    EncryptedDatabase(const EncryptedDatabase&) = delete;
    EncryptedDatabase& operator=(const EncryptedDatabase&) = delete;

    // Opens the file with the key; `create` allows a missing file to be made. Fails (false)
    // when the file is not a database under that key. An empty key opens a plain
    // (unencrypted) SQLite file.
    bool open(const QString& path, const QByteArray& key, bool create, QString* error = nullptr);
    void close();
    bool isOpen() const { return db_ != nullptr; }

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

    sqlite3* db_ = nullptr;
};

}  // namespace vx
