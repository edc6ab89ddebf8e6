#pragma once
// Writes a set of files as one change: every file is first written into a temporary folder
// below the data root, and only when all of them are written are they moved into place. A
// failure on the way puts back the files that were there before, so a failed restore leaves
// the previous files.

#include <QByteArray>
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
    bool isEmpty() const { return files_.isEmpty(); }
    QStringList targets() const;

    // True when every file is in place; otherwise the previous files are back and `error`
    // says what failed.
    bool commit(QString* error = nullptr);

private:
    struct File {
        QString target;
        QByteArray data;
    };
    QString stagingParent_;
    QList<File> files_;
};

}  // namespace vx::backup
