/*
 * Keeps the alarm configuration (parameters, alarm hosts and linkage entries) in an encrypted
 * SQLite file whose key lies in a file beside it. The constructor settles the key and makes the
 * tables in a new file; it keeps a failure in createError_ instead of throwing, and leaves the
 * database closed. load and save go through connect, which opens the file at first use and then
 * keeps it open. A plain SQLite file found at the path is set aside, and importPlain copies its
 * rows over through the same loadFrom and save. Reading goes by column name, writing by position,
 * so schema, column arrays and value lists must change together.
 */
#include "alarms/alarm_database.h"

#include "alarms/alarm_texts.h"
#include "foundation/app/data_file_gate.h"
#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/app/refused_files.h"
#include "foundation/app/system_error_text.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace vx::alarms {
namespace {

// The type is raw SQL placed after the name, so constraints and defaults travel in it too, as in
// "INTEGER DEFAULT 0".
struct ColumnDef {
    const char* name;
    const char* type;
};

// Joins the columns into one statement: a table T with the column A of type INTEGER becomes CREATE
// TABLE "T" ("A"  INTEGER);. There is no IF NOT EXISTS, so it fails on a table already there.
QString createSql(const char* table, std::initializer_list<ColumnDef> columns) {
    QStringList defs;
    for (const ColumnDef& c : columns)
        defs << QStringLiteral("\"%1\"  %2").arg(QLatin1String(c.name), QLatin1String(c.type));
    return QStringLiteral("CREATE TABLE \"%1\" (%2);")
        .arg(QLatin1String(table), defs.join(u','));
}

// Column values of the AlarmParameter row, in column order.
const char* const kParameterColumns[] = {
    "SMTP",          "Port",        "UserName",     "Password",   "Recipients",
    "sFrom",         "CapturePictureMode", "LocalSavePath", "ALogSaveMode", "SplitStyle",
    "AlarmVoice",    "OLogSaveMode", "SLogSaveMode"};

// The values are bound to the question marks by position: the n-th value here goes into the n-th
// name of kParameterColumns. Swapping two of them raises no error but stores them in each other's
// column. Recipients are stored as one text, which loadFrom hands back to setRecipientsText.
QVariantList parameterValues(const AlarmConfig& c) {
    return {c.smtp,           c.port,         c.userName,     c.password,
            c.recipientsText(), c.sFrom,      c.capturePictureMode, c.localSavePath,
            c.aLogSaveMode,   c.splitStyle,   c.alarmVoice,   c.oLogSaveMode,
            c.sLogSaveMode};
}

// Id is left out, so SQLite numbers the row itself.
const char* const kHostColumns[] = {"Host",     "Port",           "HostName",
                                    "UserName", "Password",       "AlarmInPortNum",
                                    "AlarmOutPortNum", "Factory", "ReMark"};

// Nine values for the nine names of kHostColumns, in the same order. The last one fills ReMark,
// for which HostInfo gives no value here.
QVariantList hostValues(const HostInfo& h) {
    return {h.host,           h.port,            h.hostName,  h.userName, h.password,
            h.alarmInPortNum, h.alarmOutPortNum, h.factory,   QString()};
}

// These names must match the AlarmCfg table of createTableSql and keep the order of itemValues. A
// new column needs a place in all three, and in loadFrom to be read back.
const char* const kItemColumns[] = {
    "HostName",  "AlarmInPortNum", "ScreenId",       "SceneId",        "VXProject",
    "CallVXProject", "SourceType", "InputSrc",       "DeviceIP",       "DeviceUserName",
    "DevicePassword", "DevicePort", "DeviceChannel", "SDKName",        "PopVideo",
    "PlayVoice", "SendEmail",      "CapturePicture", "Lumora",         "SendSMS",
    "RecordVideo", "ReMark"};

// Twenty-two values for the twenty-two names of kItemColumns. The entry names its host by
// alarmHostName, not by a row Id.
QVariantList itemValues(const AlarmCfgItem& i) {
    return {i.alarmHostName, i.alarmInPortNum, i.screenId,      i.sceneId,
            i.vxProjectId,   i.callVxProject,  i.sourceType,    i.inputSrc,
            i.deviceIP,      i.deviceUserName, i.devicePassword, i.devicePort,
            i.deviceChannel, i.sdkName,        i.popVideo,      i.playVoice,
            i.sendEmail,     i.capturePicture, i.lumora,        i.sendSms,
            i.recordVideo,   QString()};
}

// N is deduced from the array, so the number of question marks follows the column list: for {"A",
// "B"} the result is INSERT INTO T (A,B) VALUES (?,?). The value list passed along must have the
// same length.
template <std::size_t N>
QString insertSql(const char* table, const char* const (&columns)[N]) {
    QStringList names, marks;
    for (const char* c : columns) {
        names << QLatin1String(c);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(QLatin1String(table), names.join(u','), marks.join(u','));
}

int intOf(const SqlRow& row, const char* column) {
    return int(row.integer(QLatin1String(column)));  // NULL reads as 0
}
QString textOf(const SqlRow& row, const char* column) {
    return row.text(QLatin1String(column));
}

// The database holds host and camera passwords: only its owner may read it. SQLite makes a
// missing file with the process's default rights (and its journal with the file's), so the
// file is made empty with owner-only rights before SQLite opens it; a file made with wider
// rights by an older console is narrowed.
// "报警数据库 %s 无法建立（%s）": the database could not be made, and why.
QString notMadeText(const QString& path, const QString& why) {
    return alarmFormat("sAlarm_DbNotMade", {QDir::toNativeSeparators(path), why});
}

// "报警数据库 %s 出错（%s）": a read or write failed; SQLite's own words go to the debug
// log.
QString failedText(const QString& path, DatabaseFailure failure, const QString& detail) {
    debugLog(QStringLiteral("Alarm"), path + QStringLiteral(": ") + detail);
    return alarmFormat("sAlarm_DbFailed",
                       {QDir::toNativeSeparators(path), databaseFailureText(failure)});
}

// An encrypted database in place: a file with data that is not plain SQLite (an empty one is
// what a start left unfinished).
bool holdsEncryptedFile(const QString& path) {
    // A missing file also has size 0, so it counts as holding nothing and a new key may be made.
    if (QFileInfo(path).size() <= 0)
        return false;
    QFile f(path);
    // A file that cannot be opened is taken for an encrypted one, so installationKey makes no new
    // key while real data may be there. The header is 15 characters and a closing NUL; the
    // explicit 16 keeps that NUL in the comparison. A file shorter than 16 bytes compares unequal
    // and counts as encrypted too.
    return !f.open(QIODevice::ReadOnly) || f.read(16) != QByteArray("SQLite format 3\0", 16);
}

// Returns false when the file could be neither made nor narrowed; an existing file keeps its
// content.
bool makeOwnerOnly(const QString& path) {
    if (!QFileInfo::exists(path))
        return writeFileAtomic(path, QByteArray(), FileAccess::OwnerOnly);
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileDevice::Permissions now = QFile::permissions(path);
    // Rights are changed only when a bit beyond reading and writing by the owner is set. A file
    // with 0644 has group and other read bits left after the mask and is set to 0600; one with
    // 0600 leaves nothing and stays untouched. The User flags are masked out as well because Qt
    // reports the current user's rights beside the owner's.
    return (now & ~(ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) == 0 ||
           QFile::setPermissions(path, ownerOnly);
}

}  // namespace

QString AlarmDatabase::defaultPath() {
    return appFile(QStringLiteral("Alarm/AlarmCfg.db"));
}

// completeBaseName cuts at the last dot, so AlarmCfg.db gives AlarmCfg.key and a.b.db gives
// a.b.key, in the same folder. Moving the database without this file leaves it without its key.
QString AlarmDatabase::keyFileFor(const QString& databasePath) {
    const QFileInfo info(databasePath);
    return info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".key");
}

// The constructor runs these statements in one transaction on an empty file; an existing encrypted
// database is not altered by a change here. SQLite does not enforce lengths such as TEXT(20). The
// inserts of save name each column except Id, so the defaults do not apply to its rows. LogInfo is
// made here but neither loadFrom nor save uses it.
QStringList AlarmDatabase::createTableSql() {
    return {
        createSql("AlarmCfg", {{"Id", "INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL"},
                               {"HostName", "TEXT(255) NOT NULL"},
                               {"AlarmInPortNum", "INTEGER"},
                               {"ScreenId", "INTEGER"},
                               {"SceneId", "INTEGER"},
                               {"VXProject", "TEXT(255)"},
                               {"CallVXProject", "INTEGER"},
                               {"SourceType", "TEXT(8)"},
                               {"InputSrc", "TEXT(255)"},
                               {"DeviceIP", "TEXT(255)"},
                               {"DeviceUserName", "TEXT(255)"},
                               {"DevicePassword", "TEXT(255)"},
                               {"DevicePort", "INTEGER"},
                               {"DeviceChannel", "INTEGER"},
                               {"SDKName", "TEXT(255)"},
                               {"PopVideo", "INTEGER DEFAULT 0"},
                               {"PlayVoice", "INTEGER DEFAULT 0"},
                               {"SendEmail", "INTEGER DEFAULT 0"},
                               {"CapturePicture", "INTEGER DEFAULT 0"},
                               {"Lumora", "INTEGER"},
                               {"SendSMS", "INTEGER"},
                               {"RecordVideo", "INTEGER"},
                               {"ReMark", "TEXT(255)"}}),
        createSql("AlarmHost", {{"Id", "INTEGER PRIMARY KEY AUTOINCREMENT"},
                                {"Host", "TEXT(255)"},
                                {"Port", "INTEGER"},
                                {"HostName", "TEXT(255)"},
                                {"UserName", "TEXT(255)"},
                                {"Password", "TEXT(255)"},
                                {"AlarmInPortNum", "INTEGER"},
                                {"AlarmOutPortNum", "INTEGER"},
                                {"Factory", "TEXT DEFAULT HKNETSDK"},
                                {"ReMark", "TEXT"}}),
        createSql("AlarmParameter", {{"SMTP", "TEXT(20)"},
                                     {"Port", "INTEGER DEFAULT 25"},
                                     {"UserName", "TEXT(20)"},
                                     {"Password", "TEXT(20)"},
                                     {"Recipients", "TEXT(500)"},
                                     {"sFrom", "TEXT(255)"},
                                     {"CapturePictureMode", "INTEGER DEFAULT 1"},
                                     {"LocalSavePath", "TEXT(255)"},
                                     {"ALogSaveMode", "INTEGER DEFAULT 7"},
                                     {"SplitStyle", "INTEGER DEFAULT 4"},
                                     {"AlarmVoice", "TEXT(255)"},
                                     {"OLogSaveMode", "INTEGER DEFAULT 7"},
                                     {"SLogSaveMode", "INTEGER DEFAULT 7"}}),
        createSql("LogInfo", {{"Id", "INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL"},
                              {"LogType", "INTEGER DEFAULT 0"},
                              {"ErrorCode", "INTEGER"},
                              {"Message", "TEXT(500)"},
                              {"OutputDate", "TEXT(255)"},
                              {"CreateTime", "TEXT(255)"},
                              {"DeleteTime", "TEXT(255)"}}),
    };
}

// Returns the stored key, or makes and stores a new one; an empty result means failure, with the
// reason in error. A new key is made only when the key file is missing or damaged and heldDatabase
// is empty, that is, when no encrypted data depends on the old key.
QByteArray AlarmDatabase::installationKey(const QString& keyFile, QString* error,
                                          const QString& heldDatabase) {
    // exists() follows links and is false for one whose target is gone. Asking isSymLink too sends
    // such a link to the read below instead of treating the key as never made.
    const bool fileThere = QFileInfo::exists(keyFile) || QFileInfo(keyFile).isSymLink();
    if (fileThere) {
        const auto bytes = readWholeFile(keyFile, 4096);
        // Trimming lets a key file with a line break at its end still pass. The length of 38
        // tested below is 32 hex digits, 4 hyphens and 2 braces.
        const QByteArray key = bytes ? bytes->trimmed() : QByteArray();
        // A key file that cannot be read is not a damaged one: the key in it may be good, so it is
        // neither replaced nor followed by a new key.
        if (!bytes) {
            if (error)
                *error = alarmFormat("sAlarm_DbKeyFile", {QDir::toNativeSeparators(keyFile)});
            return {};
        }
        // The key as it was made: a braced GUID. A cut or damaged one opens nothing.
        if (key.size() == 38 && !QUuid::fromString(QLatin1String(key)).isNull())
            return key;
    }
    // A database encrypted under the lost key keeps the alarm settings: a new key would never
    // open it, so none is made (the key file may come back).
    if (!heldDatabase.isEmpty()) {
        if (error)
            *error = alarmFormat("sAlarm_DbKeyLost", {QDir::toNativeSeparators(keyFile),
                                                       QDir::toNativeSeparators(heldDatabase)});
        return {};
    }
    if (fileThere)
        debugLog(QStringLiteral("Alarm"), QStringLiteral("a damaged key file without a database is replaced"));
    // The braced form has the 38 characters that the check above expects at the next start. It is
    // plain ASCII, so toLatin1 loses nothing.
    const QByteArray key = QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toLatin1();
    // The key is on disk before it is handed out. Otherwise a database could be encrypted under a
    // key that is gone after the next start.
    if (!writeFileAtomic(keyFile, key, FileAccess::OwnerOnly)) {
        if (error)
            *error = alarmFormat("sAlarm_DbKeyFile", {QDir::toNativeSeparators(keyFile)});
        return {};
    }
    return key;
}

// Each early return leaves its reason in createError_. With key_ still empty, connect fails later
// with that reason.
AlarmDatabase::AlarmDatabase(const QString& path, const QByteArray& key) : path_(path) {
    // Nothing is read, made or narrowed through a link leading out of the data root.
    if (const std::optional<UnreadReason> why = databaseFileRefusal(path_)) {
        createError_ = unreadFileText(path_, *why);
        return;
    }
    // The folder is made when missing, so a first start has a database to save into.
    if (!QDir().mkpath(QFileInfo(path_).absolutePath())) {
        createError_ = notMadeText(path_, systemErrorText(errno));
        return;
    }
    // A key given by the caller is used as it is and the key file is not touched. Otherwise the
    // path is passed on as the held database only if encrypted data is there, which keeps
    // installationKey from replacing a lost key.
    key_ = key.isEmpty() ? installationKey(keyFileFor(path_), &createError_,
                                           holdsEncryptedFile(path_) ? path_ : QString())
                         : key;
    if (key_.isEmpty())
        return;
    // A plain SQLite file in its place (copied from a console that kept it unencrypted): it
    // is set aside and its rows go into a new encrypted file.
    QString plainCopy;
    if (QFileInfo(path_).size() > 0) {  // an empty file is one a start left unfinished
        QFile f(path_);
        const bool plain = f.open(QIODevice::ReadOnly) &&
                           f.read(16) == QByteArray("SQLite format 3\0", 16);
        // Closed before the rename below, which Windows refuses while the file is open.
        f.close();
        if (!plain) {
            // An encrypted file: opened at its first use (a damaged one is told then).
            if (!makeOwnerOnly(path_))
                createError_ = notMadeText(path_, systemErrorText(errno));
            return;
        }
        plainCopy = path_ + QStringLiteral(".plain");
        // QFile::rename does not overwrite, so a copy left by an earlier start would make it fail.
        QFile::remove(plainCopy);
        if (!QFile::rename(path_, plainCopy)) {
            createError_ = notMadeText(path_, systemErrorText(errno));
            return;
        }
        makeOwnerOnly(plainCopy);  // its passwords are in clear
    }
    QString error;
    // The old file has been moved away by now, so this makes a new empty one with narrow rights
    // for SQLite to open. If that fails, the plain file goes back to its place and the next start
    // can try again.
    if (!makeOwnerOnly(path_)) {
        createError_ = notMadeText(path_, systemErrorText(errno));
        if (!plainCopy.isEmpty())
            QFile::rename(plainCopy, path_);
        return;
    }
    // All tables are made in one transaction. Once ok is false the remaining statements are
    // skipped, so error keeps the text of the first failure.
    bool ok = db_.open(path_, key_, true, &error) && db_.exec(QStringLiteral("BEGIN"), {}, &error);
    for (const QString& sql : createTableSql()) {
        if (ok)
            ok = db_.exec(sql, {}, &error);
    }
    if (ok)
        ok = db_.exec(QStringLiteral("COMMIT"), {}, &error);
    // The failure is read before the database is closed, and the file is closed before it is
    // removed. The plain file can then take its name back.
    if (!ok) {
        createError_ = notMadeText(path_, databaseFailureText(db_.failure()));
        debugLog(QStringLiteral("Alarm"), error);
        db_.close();
        QFile::remove(path_);  // a half-made file would be refused on every later start
        if (!plainCopy.isEmpty())
            QFile::rename(plainCopy, path_);
        return;
    }
    // Closed here because connect opens the database again at its first use, which for a plain
    // file is the save inside importPlain.
    db_.close();
    if (!plainCopy.isEmpty() && !importPlain(plainCopy, &error))
        createError_ = error;
}

// Without a handler the message is dropped here; callers of connect, load and save can still get
// it through their error argument.
void AlarmDatabase::report(const QString& message) {
    if (onError)
        onError(message);
}

// Called at the start of each load and save. An open database is reused; a failed open is not
// remembered, so the next call tries again. On failure it has already reported, and callers must
// not report a second time.
bool AlarmDatabase::connect(QString* error) {
    // A local text, since the message is needed for the report and the note even when the caller
    // passes no error.
    QString e;
    if (key_.isEmpty()) {
        e = createError_.isEmpty()
                ? alarmFormat("sAlarm_DbKeyFile", {QDir::toNativeSeparators(keyFileFor(path_))})
                : createError_;
    } else if (db_.isOpen() || db_.open(path_, key_, false, &e)) {
        return true;
    } else {
        e = failedText(path_, db_.failure(), e);
    }
    report(e);
    // Also on the window's status line: without its database the alarm linkage runs without
    // hosts and entries, and the alarm list that the report goes to is then not shown.
    refusedFileNotices().addNote(e);
    if (error)
        *error = e;
    return false;
}

// Reads through whichever database it is given: db_ for load, the set-aside plain file for
// importPlain. It reports nothing itself, and config stays as it was unless all three queries
// succeed.
bool AlarmDatabase::loadFrom(EncryptedDatabase& db, AlarmConfig& config, QString* error) {
    // Starts from the caller's values: with no row in AlarmParameter the query still succeeds and
    // the caller's parameters remain.
    AlarmConfig loaded = config;
    bool ok = db.query(QStringLiteral("Select * from AlarmParameter  Limit 1"), {},
                       [&](const SqlRow& row) {
                           loaded.smtp = textOf(row, "SMTP");
                           loaded.port = intOf(row, "Port");
                           loaded.userName = textOf(row, "UserName");
                           loaded.password = textOf(row, "Password");
                           loaded.setRecipientsText(textOf(row, "Recipients"));
                           loaded.sFrom = textOf(row, "sFrom");
                           loaded.capturePictureMode = intOf(row, "CapturePictureMode");
                           loaded.localSavePath = textOf(row, "LocalSavePath");
                           loaded.aLogSaveMode = intOf(row, "ALogSaveMode");
                           loaded.splitStyle = intOf(row, "SplitStyle");
                           loaded.alarmVoice = textOf(row, "AlarmVoice");
                           loaded.oLogSaveMode = intOf(row, "OLogSaveMode");
                           loaded.sLogSaveMode = intOf(row, "SLogSaveMode");
                           return false;
                       },
                       error);
    // Unlike the parameters, hosts and entries do not fall back to the caller's: empty tables give
    // empty lists.
    loaded.hosts.clear();
    loaded.items.clear();
    ok = ok && db.query(QStringLiteral("Select * from AlarmHost"), {},
                        [&](const SqlRow& row) {
                            HostInfo h;
                            h.host = textOf(row, "Host");
                            h.port = intOf(row, "Port");
                            h.hostName = textOf(row, "HostName");
                            h.userName = textOf(row, "UserName");
                            h.password = textOf(row, "Password");
                            h.alarmInPortNum = intOf(row, "AlarmInPortNum");
                            h.alarmOutPortNum = intOf(row, "AlarmOutPortNum");
                            h.factory = textOf(row, "Factory");
                            loaded.hosts.push_back(h);
                            return true;
                        },
                        error);
    ok = ok && db.query(QStringLiteral("Select * from AlarmCfg"), {},
                        [&](const SqlRow& row) {
                            AlarmCfgItem i;
                            i.alarmHostName = textOf(row, "HostName");
                            i.alarmInPortNum = intOf(row, "AlarmInPortNum");
                            i.screenId = intOf(row, "ScreenId");
                            i.sceneId = intOf(row, "SceneId");
                            i.vxProjectId = textOf(row, "VXProject");
                            i.callVxProject = intOf(row, "CallVXProject");
                            i.sourceType = textOf(row, "SourceType");
                            i.inputSrc = textOf(row, "InputSrc");
                            i.deviceIP = textOf(row, "DeviceIP");
                            i.deviceUserName = textOf(row, "DeviceUserName");
                            i.devicePassword = textOf(row, "DevicePassword");
                            i.devicePort = intOf(row, "DevicePort");
                            i.deviceChannel = intOf(row, "DeviceChannel");
                            i.sdkName = textOf(row, "SDKName");
                            i.popVideo = intOf(row, "PopVideo");
                            i.playVoice = intOf(row, "PlayVoice");
                            i.sendEmail = intOf(row, "SendEmail");
                            i.capturePicture = intOf(row, "CapturePicture");
                            i.lumora = intOf(row, "Lumora");
                            i.sendSms = intOf(row, "SendSMS");
                            i.recordVideo = intOf(row, "RecordVideo");
                            loaded.items.push_back(i);
                            return true;
                        },
                        error);
    // Reached with ok only after the third query, so a failure halfway cannot leave new hosts
    // beside old entries in config.
    if (ok)
        config = std::move(loaded);
    return ok;
}

bool AlarmDatabase::load(AlarmConfig& config, QString* error) {
    QString e;
    if (!connect(&e)) {  // told there
        if (error)
            *error = e;
        return false;
    }
    // A failure here has not been told yet, unlike one from connect, so it is reported in this
    // branch.
    if (!loadFrom(db_, config, &e)) {
        e = failedText(path_, db_.failure(), e);
        report(e);
        if (error)
            *error = e;
        return false;
    }
    return true;
}

// Replaces the whole stored content instead of updating rows. AUTOINCREMENT does not reuse
// numbers: three hosts with Ids 1 to 3 get 4 to 6 at the next save, so nothing may hold on to an
// Id.
bool AlarmDatabase::save(const AlarmConfig& config, QString* error) {
    QString e;
    if (!connect(&e)) {
        if (error)
            *error = e;
        return false;
    }
    // IMMEDIATE takes the write lock at once, so a database locked by another writer fails here,
    // before any row is deleted.
    bool ok = db_.exec(QStringLiteral("BEGIN IMMEDIATE"), {}, &e);
    // Deleting first keeps AlarmParameter at one row, which is what the Limit 1 of loadFrom relies
    // on.
    ok = ok && db_.exec(QStringLiteral("Delete From AlarmParameter"), {}, &e) &&
         db_.exec(insertSql("AlarmParameter", kParameterColumns), parameterValues(config), &e);
    ok = ok && db_.exec(QStringLiteral("Delete From AlarmHost"), {}, &e);
    // After a failure the loop runs on without writing, and e keeps the first error. An empty list
    // leaves the table empty.
    for (const HostInfo& h : config.hosts) {
        if (ok)
            ok = db_.exec(insertSql("AlarmHost", kHostColumns), hostValues(h), &e);
    }
    ok = ok && db_.exec(QStringLiteral("Delete From AlarmCfg"), {}, &e);
    for (const AlarmCfgItem& i : config.items) {
        if (ok)
            ok = db_.exec(insertSql("AlarmCfg", kItemColumns), itemValues(i), &e);
    }
    ok = ok && db_.exec(QStringLiteral("COMMIT"), {}, &e);
    if (!ok) {
        // The failure is taken before ROLLBACK, which is another call on the same database and
        // could change it.
        e = failedText(path_, db_.failure(), e);
        // Brings back the rows deleted above. When BEGIN itself failed there is nothing to roll
        // back, and the result is ignored because the first error is the one to tell.
        db_.exec(QStringLiteral("ROLLBACK"));
        report(e);
        if (error)
            *error = e;
    }
    return ok;
}

// Copies what loadFrom reads (parameters, hosts and entries) from an unencrypted file into this
// database, replacing what it holds. The configuration starts from its defaults, which remain for
// the parameters if the file has no AlarmParameter row.
bool AlarmDatabase::importPlain(const QString& plainFile, QString* error) {
    EncryptedDatabase plain;
    AlarmConfig config;
    QString e;
    // A missing file gets its own message without an attempt to open it.
    if (!QFileInfo::exists(plainFile))
        e = failedText(plainFile, DatabaseFailure::CannotOpen, QStringLiteral("no such file"));
    else if (plain.open(plainFile, QByteArray(), false, &e) && loadFrom(plain, config, &e))
        return save(config, error);
    else
        e = failedText(plainFile, plain.failure(), e);
    // Reached only when the plain file was missing or could not be read; a failing save has
    // returned above and done its own reporting.
    report(e);
    if (error)
        *error = e;
    return false;
}

}  // namespace vx::alarms
