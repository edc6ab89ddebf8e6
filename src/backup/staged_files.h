#pragma once
// Writes a set of files as one change: every file is first written into a temporary folder
// below the data root, and only when all of them are written are they moved into place. A
// failure on the way puts back the files that were there before, so a failed restore leaves
// the previous files. The written files reach the disk before they are moved into place and
// the moves reach it before the commit reports success, so a power cut leaves whole files.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace vx::backup {

class StagedFiles {
public:
    // `stagingParent`: the folder the temporary folder is made in (on the same file system
    // as the targets, so a move is a rename).
    explicit StagedFiles(QString stagingParent);

    // A later file for the same target replaces the earlier one.
    void add(const QString& targetPath, const QByteArray& data);
    // A file whose bytes are `size` bytes at `offset` of `sourceFile`, copied on commit (a
    // short source fails the commit).
    void addFromFile(const QString& targetPath, const QString& sourceFile, qint64 offset,
                     qint64 size);
    bool isEmpty() const { return files_.isEmpty(); }
    QStringList targets() const;

    // True when every file is in place; otherwise the previous files are back and `error`
    // says what failed.
    bool commit(QString* error = nullptr);

private:
    struct File {
        QString target;
        QByteArray data;
        QString source;  // when not empty: the bytes are in this file
        qint64 offset = 0;
        qint64 size = 0;
    };
    void put(File file);
    bool writeStaged(const File& file, const QString& path, QByteArray& buffer) const;
    QString stagingParent_;
    QList<File> files_;
    QHash<QString, qsizetype> indexOf_;  // target -> index in files_
};

}  // namespace vx::backup
