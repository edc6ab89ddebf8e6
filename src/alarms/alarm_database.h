#pragma once
// The alarm database "Alarm/AlarmCfg.db" below the data root: an SQLite file encrypted with
// SQLCipher, with the tables AlarmCfg, AlarmHost, AlarmParameter and LogInfo. The key is a
// random braced GUID made once per installation and kept in "Alarm/AlarmCfg.key" (mode
// 0600, as is the database file); no key is built into the program. Every statement binds its values.
//
// A save runs in one transaction: when any step fails, the rows stay as they were. Failures
// come back as false with the reason and go to onError; a database that cannot be opened is
// also told on the window's status line (refusedFileNotices()).

#include "alarms/alarm_config.h"
#include "foundation/db/encrypted_database.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace vx::alarms {

class AlarmDatabase {
public:
    // "Alarm/AlarmCfg.db" and its key file below the data root.
    static QString defaultPath();
    static QString keyFileFor(const QString& databasePath);

    // Creates the folder, the key file and the database with its tables when missing or empty
    // (a start cut short); an existing encrypted file is never replaced (one that is no
    // database under the key is told at every use: the key may come back). A plain SQLite
    // file found in its place is renamed to "<name>.plain" and its rows imported into the new
    // encrypted file. Nothing is opened through a link leading out of the data root or where
    // no file is (createError). `key` empty: the installation's key file.
    explicit AlarmDatabase(const QString& path = defaultPath(), const QByteArray& key = {});

    std::function<void(const QString& message)> onError;

    const QString& path() const { return path_; }
    // The error of the constructor's create step, if any.
    const QString& createError() const { return createError_; }

    bool connect(QString* error = nullptr);
    // Loads parameters (when a row exists), hosts and linkage entries. False leaves the
    // configuration as it was.
    bool load(AlarmConfig& config, QString* error = nullptr);
    // Writes everything in one transaction.
    bool save(const AlarmConfig& config, QString* error = nullptr);
    // Reads a plain (unencrypted) SQLite file with the same tables and saves its rows here.
    bool importPlain(const QString& plainFile, QString* error = nullptr);

    // The CREATE statements, in creation order.
    static QStringList createTableSql();

    // The installation's key: read from the key file, or made (random) and written with
    // mode 0600 when the file is missing or holds no key as made (cut, damaged). Never made
    // while `heldDatabase` names an encrypted database the lost key opened: empty then, and
    // `error` names the key file. Empty as well when it can be neither read nor written.
    static QByteArray installationKey(const QString& keyFile, QString* error = nullptr,
                                      const QString& heldDatabase = {});

private:
    void report(const QString& message);
    static bool loadFrom(EncryptedDatabase& db, AlarmConfig& config, QString* error);

    QString path_;
    QByteArray key_;
    QString createError_;
    EncryptedDatabase db_;
};

}  // namespace vx::alarms
