/*
 * Runs statements on one SQLite connection to a keyed file and reduces SQLite's result codes to a
 * few reasons with a text for the operator. A successful open has to come first; exec and scalar
 * are thin forms of query, which takes a bound statement from prepare, steps it and finalizes it.
 * These calls share failure_, which holds the outcome of the latest one, so it has to be read
 * before the next call. The error strings come from the connection itself and are therefore
 * collected before it is closed.
 */
#include "foundation/db/encrypted_database.h"

// Has to stand before the include, because SQLCipher's sqlite3.h declares sqlite3_key only when
// this is defined.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include "foundation/app/data_file_gate.h"
#include "foundation/app/debug_log.h"
#include "foundation/lang/lang_mgr.h"

#include <QDir>
#include <QFileInfo>
#include <array>

namespace vx {
namespace {

// One entry for each DatabaseFailure except None. The keys are repeated as literals in
// databaseFailureText, so a renamed key must change in both places.
constexpr std::array<RegisteredText, 9> kDatabaseTexts{{
    {"SDbBusy", u"数据库正被占用，等待超时"},
    {"SDbNotADatabase", u"文件已损坏、不完整，或不是用该密钥加密的数据库"},
    {"SDbDamaged", u"数据库已损坏或不完整"},
    {"SDbDiskFull", u"磁盘已满"},
    {"SDbReadWrite", u"读写文件时系统报告错误（磁盘可能已满或出错）"},
    {"SDbNoRights", u"文件或文件夹只读，或没有写入权限"},
    {"SDbCannotOpen", u"无法打开或创建文件"},
    {"SDbRefused", u"它或它所在的文件夹是指向数据文件夹以外或不存在位置的链接，或者该位置上不是文件"},
    {"SDbOther", u"数据库错误"},
}};

// The static initialiser registers the table on the first call and only once, also when two
// threads arrive together, so the lookup below never runs ahead of the registration.
QString dbText(const char* name) {
    static const bool registered = [] {
        registerLanguageTexts(kDatabaseTexts);
        return true;
    }();
    (void)registered;
    return resText(name);
}

// The low byte of a SQLite code is its primary code and the higher bits only add detail.
// SQLITE_IOERR_READ, for example, is 266, and 266 & 0xFF is 10, SQLITE_IOERR, so it is reported as
// ReadWrite.
DatabaseFailure failureOf(int code) {
    switch (code & 0xFF) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return DatabaseFailure::None;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return DatabaseFailure::Busy;
        case SQLITE_NOTADB:
            return DatabaseFailure::NotADatabase;
        case SQLITE_CORRUPT:
            return DatabaseFailure::Damaged;
        case SQLITE_FULL:
            return DatabaseFailure::DiskFull;
        case SQLITE_IOERR:
            return DatabaseFailure::ReadWrite;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return DatabaseFailure::NoRights;
        case SQLITE_CANTOPEN:
            return DatabaseFailure::CannotOpen;
        default:
            return DatabaseFailure::Other;
    }
}

}  // namespace

std::span<const RegisteredText> databaseTexts() {
    return kDatabaseTexts;
}

// The switch has no default, so a compiler can warn when a new enumerator lacks a case. None gives
// an empty string, and Other leaves the switch for the general text at the end.
QString databaseFailureText(DatabaseFailure failure) {
    switch (failure) {
        case DatabaseFailure::None:
            return {};
        case DatabaseFailure::Busy:
            return dbText("SDbBusy");
        case DatabaseFailure::NotADatabase:
            return dbText("SDbNotADatabase");
        case DatabaseFailure::Damaged:
            return dbText("SDbDamaged");
        case DatabaseFailure::DiskFull:
            return dbText("SDbDiskFull");
        case DatabaseFailure::ReadWrite:
            return dbText("SDbReadWrite");
        case DatabaseFailure::NoRights:
            return dbText("SDbNoRights");
        case DatabaseFailure::CannotOpen:
            return dbText("SDbCannotOpen");
        case DatabaseFailure::Refused:
            return dbText("SDbRefused");
        case DatabaseFailure::Other:
            break;
    }
    return dbText("SDbOther");
}

void EncryptedDatabase::noteResult(int code) {
    failure_ = failureOf(code);
}

// The type comes from the stored value of this row, not from the column's declaration, so one
// column can yield different QVariant types. Text and blobs are copied, because SQLite's pointers
// die at the next step or finalize. SQL NULL gives an invalid QVariant.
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

// Searches the column names on each call, and the first match wins when a join returns the same
// name twice. An unknown name gives an invalid QVariant just as NULL does, so a misspelt column
// reads as an empty text or 0 through text() and integer().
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

// Clearing the pointer makes a second call do nothing, which lets open, its failure paths and the
// destructor all call this freely.
void EncryptedDatabase::close() {
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

// sqlite3_errmsg describes the latest call on the connection, so this has to run before close() or
// any other SQLite call. Without a connection only the caller's own words are given.
void EncryptedDatabase::setError(QString* error, const QString& what) const {
    if (error)
        *error = db_ ? what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db_)) : what;
}

// The order of steps is fixed: drop the old connection, pass the gate, make the folder, open, set
// the wait, give the key, then read. Each failing step leaves db_ null, so isOpen() is true only
// after the whole chain worked. A failed open therefore also loses the connection held before.
bool EncryptedDatabase::open(const QString& path, const QByteArray& key, bool create,
                             QString* error) {
    close();
    failure_ = DatabaseFailure::None;
    // Nothing outside the data root is opened or made for a file of it, and nothing that is
    // no file (a pipe would hold the opening thread).
    if (const std::optional<UnreadReason> why = databaseFileRefusal(path)) {
        failure_ = DatabaseFailure::Refused;
        debugLog(QStringLiteral("Database"),
                 QStringLiteral("%1 not opened: %2")
                     .arg(path, *why == UnreadReason::NotAFile
                                    ? QStringLiteral("no file in its place")
                                    : QStringLiteral("a link on its way leads out of the data root")));
        if (error)
            *error = QStringLiteral("open: refused by the data root's gate");
        return false;
    }
    // SQLite creates a missing file but not its folder. A folder that cannot be made shows up as a
    // failure of sqlite3_open_v2 below.
    if (create)
        QDir().mkpath(QFileInfo(path).absolutePath());
    // Without the create flag a missing file is an error instead of becoming a new empty database.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr);
        rc != SQLITE_OK) {
        // SQLite normally hands back a handle even when opening fails. It carries the message and
        // still has to be closed, hence this order.
        noteResult(rc);
        setError(error, QStringLiteral("open"));
        close();
        return false;
    }
    // Another connection of the file (a write of the window's thread while an export reads
    // on a worker) is waited for, also by the key check below.
    sqlite3_busy_timeout(db_, kDatabaseBusyWaitMs);
    // An empty key opens a plain SQLite file (imports of older unencrypted files).
    if (!key.isEmpty()) {
        // The key has to be set before the first access to the file's pages. This call does not
        // test it against the file, so a wrong key still returns SQLITE_OK here.
        if (const int rc = sqlite3_key(db_, key.constData(), static_cast<int>(key.size()));
            rc != SQLITE_OK) {
            noteResult(rc);
            setError(error, QStringLiteral("key"));
            close();
            return false;
        }
    }
    // The key is checked on the first read: a wrong key or a plain file fails here.
    if (const int rc =
            sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        rc != SQLITE_OK) {
        // Must come before setError, whose wording depends on the failure_ set here.
        noteResult(rc);
        setError(error, failure_ == DatabaseFailure::NotADatabase
                            ? QStringLiteral("not a database under this key")
                            : QStringLiteral("key check"));
        close();
        return false;
    }
    return true;
}

// Returns a statement with all values bound, which the caller has to finalize, or null with
// failure_ set and nothing left to free. SQLite compiles only the first statement of a text, so
// sql should hold just one.
sqlite3_stmt* EncryptedDatabase::prepare(const QString& sql, const QVariantList& binds,
                                         QString* error) {
    if (!db_) {
        failure_ = DatabaseFailure::CannotOpen;
        setError(error, QStringLiteral("database not open"));
        return nullptr;
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (const int rc =
            sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &st, nullptr);
        rc != SQLITE_OK) {
        noteResult(rc);
        setError(error, QStringLiteral("prepare"));
        sqlite3_finalize(st);
        return nullptr;
    }
    // SQLite would treat an unbound placeholder as NULL, so a count that differs is refused here.
    // "a = ? AND b = ?" needs exactly two values.
    if (sqlite3_bind_parameter_count(st) != binds.size()) {
        failure_ = DatabaseFailure::Other;
        setError(error, QStringLiteral("parameter count"));
        sqlite3_finalize(st);
        return nullptr;
    }
    // The list counts from 0 and SQLite's parameters from 1, hence i + 1.
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant& v = binds[i];
        int rc = SQLITE_OK;
        switch (v.typeId()) {
            // An invalid QVariant is stored as NULL, the counterpart of what SqlRow::value returns
            // for NULL.
            case QMetaType::UnknownType:
                rc = sqlite3_bind_null(st, i + 1);
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::Bool:
                // A bool is stored as 0 or 1 and reads back as an integer.
                rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(st, i + 1, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                // The local array is gone before the statement runs; SQLITE_TRANSIENT makes SQLite
                // take its own copy during the call.
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(st, i + 1, b.constData(), static_cast<int>(b.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
            default: {
                // Types not listed above, such as dates, are stored as the text QVariant makes of
                // them.
                const QByteArray s = v.toString().toUtf8();
                rc = sqlite3_bind_text(st, i + 1, s.constData(), static_cast<int>(s.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
        }
        if (rc != SQLITE_OK) {
            noteResult(rc);
            setError(error, QStringLiteral("bind"));
            sqlite3_finalize(st);
            return nullptr;
        }
    }
    return st;
}

// Passes an empty function, which query tests before calling, so rows that do turn up are stepped
// over and dropped.
bool EncryptedDatabase::exec(const QString& sql, const QVariantList& binds, QString* error) {
    return query(sql, binds, {}, error);
}

// The SqlRow given to onRow wraps the running statement and must not be kept after the callback
// returns.
bool EncryptedDatabase::query(const QString& sql, const QVariantList& binds,
                              const std::function<bool(const SqlRow&)>& onRow, QString* error) {
    sqlite3_stmt* st = prepare(sql, binds, error);
    if (!st)
        return false;
    bool ok = true;
    // Cleared only now, so that a reason set by prepare survives the early return above.
    failure_ = DatabaseFailure::None;
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            // Leaves the loop with ok still true; the statement is finalized below without
            // visiting the remaining rows.
            if (onRow && !onRow(SqlRow(st)))
                break;
            continue;
        }
        if (rc != SQLITE_DONE) {
            noteResult(rc);
            // The message is taken before the statement is finalized, while the step is still the
            // latest call.
            setError(error, QStringLiteral("step"));
            ok = false;
        }
        break;
    }
    sqlite3_finalize(st);
    return ok;
}

// Returning false from the callback ends the query after its first row. No row, a NULL and a
// failure all give an invalid value; failure() tells the last one apart.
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
