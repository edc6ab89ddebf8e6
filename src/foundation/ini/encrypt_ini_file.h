#pragma once
// An in-memory INI file whose stored form is a scrambled container (scrambled_stream.h).
// A plain INI file is read as well and stored scrambled at the next save. With AutoSave
// every change restarts a 100 ms one-shot timer on the owning thread, so a burst of changes
// gives one write, and writes that change nothing give none; the first of a row of failed
// automatic writes is told (refusedFileNotices(): the status line), the content kept.
// Destruction writes the file when its text differs from the text loaded at creation. Writes
// replace the file atomically, readable by the owner only (settings files hold device
// passwords). A file that exists but could not be read, and could not be
// moved aside either, is never written over.

#include "foundation/ini/ini_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>

namespace vx {

class EncryptIniFile : public QObject {
    Q_OBJECT

public:
    static constexpr int kSaveDelayMs = 100;

    // Loads `fileName` when it exists (an empty name: the owner loads and saves through
    // streams). A scrambled file that does not decode, or a file far too large for settings,
    // is moved aside and reported (readSettingsFile) and the INI starts empty.
    EncryptIniFile(const QString& fileName, bool autoSave, QObject* parent = nullptr);
    ~EncryptIniFile() override;
    EncryptIniFile(const EncryptIniFile&) = delete;
    EncryptIniFile& operator=(const EncryptIniFile&) = delete;

    const QString& fileName() const { return fileName_; }
    bool autoSave() const { return autoSave_; }
    void setAutoSave(bool on) { autoSave_ = on; }
    // The INI text as it was after creation.
    const QString& loadedText() const { return loadedText_; }
    const IniFile& ini() const { return ini_; }
    bool isSavePending() const { return saveTimer_.isActive(); }
    // What it holds differs from what it last read or wrote (a write would change the file).
    bool holdsUnwrittenChanges() const { return ini_.text() != writtenText_; }
    // The file exists but could not be read: updateFile() leaves it alone.
    bool writeBlocked() const { return writeBlocked_; }

    // Reading.
    QStringList sections() const { return ini_.sections(); }
    bool sectionExists(const QString& section) const { return ini_.sectionExists(section); }
    QStringList keys(const QString& section) const { return ini_.keys(section); }
    QStringList sectionValues(const QString& section) const { return ini_.sectionValues(section); }
    bool valueExists(const QString& section, const QString& key) const {
        return ini_.valueExists(section, key);
    }
    QString readString(const QString& section, const QString& key, const QString& def = {}) const {
        return ini_.readString(section, key, def);
    }
    int readInteger(const QString& section, const QString& key, int def) const {
        return ini_.readInteger(section, key, def);
    }
    qint64 readInt64(const QString& section, const QString& key, qint64 def) const {
        return ini_.readInt64(section, key, def);
    }
    bool readBool(const QString& section, const QString& key, bool def) const {
        return ini_.readBool(section, key, def);
    }
    double readFloat(const QString& section, const QString& key, double def) const {
        return ini_.readFloat(section, key, def);
    }

    // Writing: each that changes what the file holds counts as a change; one that leaves it as
    // it was (the same value again, a key or section that is not there) does not, so that a
    // caller storing values again writes no file.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, qint64 value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeFloat(const QString& section, const QString& key, double value);
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);
    void setSectionValues(const QString& section, const QStringList& lines);

    // Replaces the content with a container's (or plain) INI text; false, content unchanged,
    // when the container does not decode.
    bool loadFromStream(QByteArrayView stream);
    // The content as a container.
    std::optional<QByteArray> saveToStream() const;

    // Writes the file now (nothing without a file name: true), in place of a write still
    // waiting. False when it could not be written: the failure is logged and the content
    // stays in memory for the next write.
    bool updateFile();
    // Writes the file now; when that fails, the content goes back to `before` (the text before
    // the change the caller was making), so a later write of this file by anyone does not
    // store what the operator was told was not stored. False on failure.
    bool updateFileOrRestore(const QString& before);

Q_SIGNALS:
    // After every attempt of updateFile() to write the file.
    void fileUpdated(bool ok);

private:
    void changed();
    // Counts a change when the key's text is no longer `before`.
    void changedFrom(const std::optional<QString>& before, const QString& section,
                     const QString& key);
    void onSaveTimer();

    IniFile ini_;
    QString fileName_;
    QString loadedText_;
    QString writtenText_;  // the text last read or written
    bool autoSave_;
    bool writeBlocked_ = false;
    bool autoSaveFailing_ = false;  // the last automatic write failed (and that was told)
    QTimer saveTimer_;
};

}  // namespace vx
