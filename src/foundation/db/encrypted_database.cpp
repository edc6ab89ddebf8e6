#include "foundation/db/encrypted_database.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

namespace vx {

QVariant SqlRow::value(int index) const {
    switch (sqlite3_column_type(statement_, index)) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qint64>(sqlite3_column_int64(statement_, index)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(statement_, index));
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement_, index)),
                sqlite3_column_bytes(statement_, index)));
        case SQLITE_BLOB:
            return QVariant(
                QByteArray(static_cast<const char*>(sqlite3_column_blob(statement_, index)),
                           sqlite3_column_bytes(statement_, index)));
        default:
            return {};
    }
}

QVariant SqlRow::value(const QString& column) const {
    const int n = sqlite3_column_count(statement_);
    for (int i = 0; i < n; ++i) {
        if (column.compare(QString::fromUtf8(sqlite3_column_name(statement_, i)),
                           Qt::CaseInsensitive) == 0)
            return value(i);
    }
    return {};
}

EncryptedDatabase::~EncryptedDatabase() {
    close();
}

void EncryptedDatabase::close() {
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void EncryptedDatabase::setError(QString* error, const QString& what) const {
    if (error)
        *error = db_ ? what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db_)) : what;
}

bool EncryptedDatabase::open(const QString& path, const QByteArray& key, bool create,
                             QString* error) {
    close();
    if (create)
        QDir().mkpath(QFileInfo(path).absolutePath());
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr) != SQLITE_OK) {
        setError(error, QStringLiteral("open"));
        close();
        return false;
    }
    // An empty key opens a plain SQLite file (imports of older unencrypted files).
    if (!key.isEmpty() &&
        sqlite3_key(db_, key.constData(), static_cast<int>(key.size())) != SQLITE_OK) {
        setError(error, QStringLiteral("key"));
        close();
        return false;
    }
    // The key is checked on the first read: a wrong key or a plain file fails here.
    if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        setError(error, QStringLiteral("not a database under this key"));
        close();
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    return true;
}

sqlite3_stmt* EncryptedDatabase::prepare(const QString& sql, const QVariantList& binds,
                                         QString* error) {
    if (!db_) {
        setError(error, QStringLiteral("database not open"));
        return nullptr;
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &st, nullptr) !=
        SQLITE_OK) {
        setError(error, QStringLiteral("prepare"));
        sqlite3_finalize(st);
        return nullptr;
    }
    if (sqlite3_bind_parameter_count(st) != binds.size()) {
        setError(error, QStringLiteral("parameter count"));
        sqlite3_finalize(st);
        return nullptr;
    }
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant& v = binds[i];
        int rc = SQLITE_OK;
        switch (v.typeId()) {
            case QMetaType::UnknownType:
                rc = sqlite3_bind_null(st, i + 1);
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(st, i + 1, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(st, i + 1, b.constData(), static_cast<int>(b.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray s = v.toString().toUtf8();
                rc = sqlite3_bind_text(st, i + 1, s.constData(), static_cast<int>(s.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
        }
        if (rc != SQLITE_OK) {
            setError(error, QStringLiteral("bind"));
            sqlite3_finalize(st);
            return nullptr;
        }
    }
    return st;
}

bool EncryptedDatabase::exec(const QString& sql, const QVariantList& binds, QString* error) {
    return query(sql, binds, {}, error);
}

bool EncryptedDatabase::query(const QString& sql, const QVariantList& binds,
                              const std::function<bool(const SqlRow&)>& onRow, QString* error) {
    sqlite3_stmt* st = prepare(sql, binds, error);
    if (!st)
        return false;
    bool ok = true;
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            if (onRow && !onRow(SqlRow(st)))
                break;
            continue;
        }
        if (rc != SQLITE_DONE) {
            setError(error, QStringLiteral("step"));
            ok = false;
        }
        break;
    }
    sqlite3_finalize(st);
    return ok;
}

QVariant EncryptedDatabase::scalar(const QString& sql, const QVariantList& binds, QString* error) {
    QVariant result;
    query(
        sql, binds,
        [&](const SqlRow& row) {
            result = row.value(0);
            return false;
        },
        error);
    return result;
}

}  // namespace vx
