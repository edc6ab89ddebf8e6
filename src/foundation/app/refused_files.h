#pragma once
// Settings and list files the console refused to read because they are far larger than such
// a file can be, or do not decode (file_io.h). Loaders add them from any thread; the main window takes them
// and tells the operator once the window is up, in the current language.
//
// Notes are the texts of files that could not be read and of saves refused for them
// (unread_files.h): the main window puts them on its status line and in its log list, with
// no box, since loads and saves also run on remote, timer and alarm paths.

#include "foundation/lang/resource_texts.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace vx {

struct RefusedFile {
    QString path;
    QString keptAs;  // where the file (or a copy of it) was kept; empty when none was
    // The size a settings file may have; 0 for a data file found damaged or cut (told as
    // such, "SDataFileDamaged").
    qint64 limitBytes = 0;

    bool operator==(const RefusedFile&) const = default;
};

class RefusedFileNotices : public QObject {
    Q_OBJECT
public:
    explicit RefusedFileNotices(QObject* parent = nullptr);

    // Safe from any thread.
    void add(RefusedFile file);
    QList<RefusedFile> takePending();
    // A note already waiting is not added twice.
    void addNote(const QString& text);
    QStringList takeNotes();
    // Refused files waiting (notes aside).
    bool hasPending() const;
    // The last file refused this run at `path`, also once its notice was taken; nullopt when
    // none was (a reader that finds the file gone can tell damaged from never written).
    std::optional<RefusedFile> refusedThisRun(const QString& path) const;

Q_SIGNALS:
    // A file was added; emitted on the notices' own thread.
    void added();

private:
    mutable QMutex lock_;
    QList<RefusedFile> pending_;
    QList<RefusedFile> refused_;  // every file refused this run
    QStringList notes_;
};

// The process-wide notices, on the application's thread.
RefusedFileNotices& refusedFileNotices();

// The message that names the files, one paragraph each: "SSettingsFileRefused" (the file was
// moved aside) or "SSettingsFileRefusedInPlace" (it could not be moved); for a damaged data
// file "SDataFileDamaged" or "SDataFileDamagedInPlace".
QString refusedFilesText(const QList<RefusedFile>& files);

// "无法写入文件 %s": a settings or list file the operator saved could not be written.
QString fileNotWrittenText(const QString& path);
// The same with the system's reason for `error` (an errno) after a colon; without a reason
// when error is 0.
QString fileNotWrittenText(const QString& path, int error);

// "启动时删除了上次没有完成的保存留下的临时文件：%s": the files a start removed
// (removeStaleSaveTemporaries), separated by "; ".
QString removedSaveTemporariesText(const QStringList& paths);

// The registered texts of these notices and of fileNotWrittenText (for the language files).
std::span<const RegisteredText> refusedFileTexts();

}  // namespace vx
