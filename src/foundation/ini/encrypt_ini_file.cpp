#include "foundation/ini/encrypt_ini_file.h"

#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/app/refused_files.h"
#include "foundation/app/restored_files.h"
#include "foundation/ini/scrambled_stream.h"

#include <QFileInfo>

namespace vx {
namespace {

// A key's text as the file holds it; none when the file lacks the key.
std::optional<QString> storedValue(const IniFile& ini, const QString& section, const QString& key) {
    if (!ini.valueExists(section, key))
        return std::nullopt;
    return ini.readString(section, key);
}

}  // namespace

EncryptIniFile::EncryptIniFile(const QString& fileName, bool autoSave, QObject* parent)
    : QObject(parent), fileName_(fileName), autoSave_(autoSave) {
    if (!fileName_.isEmpty()) {
        const ScrambledFileRead file = readScrambledFile(fileName_, true);
        if (file.content) {
            ini_.setBytes(*file.content);
            noteFileRead(fileName_);
        } else if (file.status == SettingsFileRead::Status::Unreadable) {
            // Held for this run: no save replaces it until a load reads it (told once).
            noteUnreadFile(fileName_, file.why);
            writeBlocked_ = true;
        } else if (file.status == SettingsFileRead::Status::Missing) {
            noteFileRead(fileName_);
        } else if (QFileInfo::exists(fileName_)) {
            writeBlocked_ = true;  // not read and still in place: never written over
        }
    }
    loadedText_ = ini_.text();
    writtenText_ = loadedText_;
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(kSaveDelayMs);
    connect(&saveTimer_, &QTimer::timeout, this, &EncryptIniFile::onSaveTimer);
}

EncryptIniFile::~EncryptIniFile() {
    saveTimer_.stop();
    if (!fileName_.isEmpty() && ini_.text() != loadedText_)
        updateFile();
}

void EncryptIniFile::changed() {
    if (autoSave_)
        saveTimer_.start();  // restarts a running timer
}

void EncryptIniFile::onSaveTimer() {
    saveTimer_.stop();
    if (!autoSave_)
        return;
    // A change written on its own a moment later has no dialog left to say it was not: the
    // first failure of a row of them is told on the window's status line, and the content
    // stays for the next write.
    const bool written = updateFile();
    if (!written && !autoSaveFailing_)
        refusedFileNotices().addNote(fileNotWrittenText(fileName_));
    autoSaveFailing_ = !written;
}

void EncryptIniFile::writeString(const QString& section, const QString& key, const QString& value) {
    const std::optional<QString> before = storedValue(ini_, section, key);
    ini_.writeString(section, key, value);
    changedFrom(before, section, key);
}

void EncryptIniFile::writeInteger(const QString& section, const QString& key, qint64 value) {
    const std::optional<QString> before = storedValue(ini_, section, key);
    ini_.writeInteger(section, key, value);
    changedFrom(before, section, key);
}

void EncryptIniFile::writeBool(const QString& section, const QString& key, bool value) {
    const std::optional<QString> before = storedValue(ini_, section, key);
    ini_.writeBool(section, key, value);
    changedFrom(before, section, key);
}

void EncryptIniFile::writeFloat(const QString& section, const QString& key, double value) {
    const std::optional<QString> before = storedValue(ini_, section, key);
    ini_.writeFloat(section, key, value);
    changedFrom(before, section, key);
}

void EncryptIniFile::eraseSection(const QString& section) {
    if (!ini_.sectionExists(section))
        return;
    ini_.eraseSection(section);
    changed();
}

void EncryptIniFile::deleteKey(const QString& section, const QString& key) {
    if (!ini_.valueExists(section, key))
        return;
    ini_.deleteKey(section, key);
    changed();
}

void EncryptIniFile::setSectionValues(const QString& section, const QStringList& lines) {
    if (ini_.sectionExists(section) && ini_.sectionValues(section) == lines)
        return;
    ini_.setSectionValues(section, lines);
    changed();
}

void EncryptIniFile::changedFrom(const std::optional<QString>& before, const QString& section,
                                 const QString& key) {
    if (storedValue(ini_, section, key) != before)
        changed();
}

bool EncryptIniFile::loadFromStream(QByteArrayView stream) {
    const auto content = decryptStream(stream, true);
    if (!content)
        return false;
    ini_.setBytes(*content);
    return true;
}

std::optional<QByteArray> EncryptIniFile::saveToStream() const {
    return encryptStream(ini_.bytes());
}

bool EncryptIniFile::updateFile() {
    saveTimer_.stop();
    if (fileName_.isEmpty())
        return true;
    if (writeBlocked_) {
        if (const std::optional<UnreadReason> why = unreadFileHeld(fileName_))
            tellSaveRefused(fileName_, *why);
        else
            debugLog(QStringLiteral("Scrambled"),
                     QStringLiteral("%1 could not be read; it is not written over").arg(fileName_));
        Q_EMIT fileUpdated(false);
        return false;
    }
    // After a restore the file on disk is the restored one; what is held here is older.
    if (filesRestored()) {
        debugLog(QStringLiteral("Scrambled"),
                 QStringLiteral("%1 not written: restored files are in place").arg(fileName_));
        Q_EMIT fileUpdated(false);
        return false;
    }
    // Settings files hold device passwords and accounts: readable by their owner only.
    const auto container = saveToStream();
    const bool ok = container && writeFileAtomic(fileName_, *container, FileAccess::OwnerOnly);
    if (ok)
        writtenText_ = ini_.text();
    else
        debugLog(QStringLiteral("Scrambled"), QStringLiteral("cannot write %1").arg(fileName_));
    Q_EMIT fileUpdated(ok);
    return ok;
}

bool EncryptIniFile::updateFileOrRestore(const QString& before) {
    if (updateFile())
        return true;
    ini_.setText(before);
    debugLog(QStringLiteral("Scrambled"),
             QStringLiteral("%1 not written: its values in memory are the previous ones again")
                 .arg(fileName_));
    return false;
}

}  // namespace vx
