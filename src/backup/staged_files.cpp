#include "backup/staged_files.h"

#include "foundation/app/file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>

namespace vx::backup {

StagedFiles::StagedFiles(QString stagingParent) : stagingParent_(std::move(stagingParent)) {}

void StagedFiles::add(const QString& targetPath, const QByteArray& data) {
    put({targetPath, data, {}, 0, 0});
}

void StagedFiles::addFromFile(const QString& targetPath, const QString& sourceFile,
                              qint64 offset, qint64 size) {
    put({targetPath, {}, sourceFile, offset, size});
}

void StagedFiles::put(File file) {
    file.target = QFileInfo(file.target).absoluteFilePath();
    const auto known = indexOf_.constFind(file.target);
    if (known != indexOf_.constEnd()) {
        files_[*known] = std::move(file);
        return;
    }
    indexOf_.insert(file.target, files_.size());
    files_.append(std::move(file));
}

bool StagedFiles::writeStaged(const File& file, const QString& path, QByteArray& buffer) const {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.source.isEmpty())
        return out.write(file.data) == file.data.size();
    // Through one reused buffer, so no large block of memory is taken for the copy.
    QFile in(file.source);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !in.seek(file.offset))
        return false;
    constexpr qint64 kChunk = 1 << 20;
    if (buffer.size() < kChunk)
        buffer.resize(kChunk);
    for (qint64 left = file.size; left > 0;) {
        const qint64 n = in.read(buffer.data(), std::min(left, kChunk));
        if (n <= 0 || out.write(buffer.constData(), n) != n)
            return false;
        left -= n;
    }
    return true;
}

QStringList StagedFiles::targets() const {
    QStringList out;
    for (const File& f : files_)
        out << f.target;
    return out;
}

bool StagedFiles::commit(QString* error) {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!makeFolderDurably(stagingParent_))
        return fail(QStringLiteral("cannot create ") + stagingParent_);
    QTemporaryDir stage(QDir(stagingParent_).filePath(QStringLiteral("stage-XXXXXX")));
    if (!stage.isValid())
        return fail(QStringLiteral("cannot create a temporary folder in ") + stagingParent_);
    // 1. Every file into the temporary folder.
    QByteArray buffer;
    for (qsizetype i = 0; i < files_.size(); ++i)
        if (!writeStaged(files_[i], stage.filePath(QString::number(i)), buffer))
            return fail(QStringLiteral("cannot write ") + files_[i].target);
    // Their bytes reach the disk before any of them takes a real name, so that a power cut
    // after a rename cannot leave an empty or partial file in place. One sync of the file
    // system costs far less than one per file for the thousands of files a restore writes.
    if (!files_.isEmpty() && !syncFileSystemOf(stage.path()))
        return fail(QStringLiteral("cannot write the restored files to the disk"));
    // 2. Each file into place; the one it replaces is kept until all are in place.
    struct Done {
        qsizetype index;
        bool hadPrevious;
    };
    QList<Done> done;
    QSet<QString> folders;  // the target folders known to exist
    auto rollBack = [&] {
        for (qsizetype k = done.size() - 1; k >= 0; --k) {
            const QString target = files_[done[k].index].target;
            QFile::remove(target);
            if (done[k].hadPrevious)
                QFile::rename(stage.filePath(QStringLiteral("prev-%1").arg(done[k].index)), target);
        }
    };
    for (qsizetype i = 0; i < files_.size(); ++i) {
        const QString& target = files_[i].target;
        const QString folder = QFileInfo(target).absolutePath();
        if (!folders.contains(folder)) {
            if (!makeFolderDurably(folder)) {
                rollBack();
                return fail(QStringLiteral("cannot create the folder of ") + target);
            }
            folders.insert(folder);
        }
        const bool had = QFileInfo::exists(target);
        if (had && !QFile::rename(target, stage.filePath(QStringLiteral("prev-%1").arg(i)))) {
            rollBack();
            return fail(QStringLiteral("cannot replace ") + target);
        }
        if (!QFile::rename(stage.filePath(QString::number(i)), target)) {
            if (had)
                QFile::rename(stage.filePath(QStringLiteral("prev-%1").arg(i)), target);
            rollBack();
            return fail(QStringLiteral("cannot write ") + target);
        }
        done.append({i, had});
    }
    // 3. The renames reach the disk; until they do, a power cut could bring back the
    // previous names.
    for (const QString& folder : std::as_const(folders)) {
        if (!syncFolder(folder)) {
            rollBack();
            return fail(QStringLiteral("cannot write the folder ") + folder +
                        QStringLiteral(" to the disk"));
        }
    }
    return true;
}

}  // namespace vx::backup
