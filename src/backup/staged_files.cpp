#include "backup/staged_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace vx::backup {

StagedFiles::StagedFiles(QString stagingParent) : stagingParent_(std::move(stagingParent)) {}

void StagedFiles::add(const QString& targetPath, const QByteArray& data) {
    const QString target = QFileInfo(targetPath).absoluteFilePath();
    for (File& f : files_) {
        if (f.target == target) {
            f.data = data;
            return;
        }
    }
    files_.append({target, data});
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
    if (!QDir().mkpath(stagingParent_))
        return fail(QStringLiteral("cannot create ") + stagingParent_);
    QTemporaryDir stage(QDir(stagingParent_).filePath(QStringLiteral("stage-XXXXXX")));
    if (!stage.isValid())
        return fail(QStringLiteral("cannot create a temporary folder in ") + stagingParent_);
    // 1. Every file into the temporary folder.
    for (qsizetype i = 0; i < files_.size(); ++i) {
        QFile f(stage.filePath(QString::number(i)));
        if (!f.open(QIODevice::WriteOnly) || f.write(files_[i].data) != files_[i].data.size() ||
            !f.flush())
            return fail(QStringLiteral("cannot write ") + files_[i].target);
    }
    // 2. Each file into place; the one it replaces is kept until all are in place.
    struct Done {
        qsizetype index;
        bool hadPrevious;
    };
    QList<Done> done;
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
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            rollBack();
            return fail(QStringLiteral("cannot create the folder of ") + target);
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
    return true;
}

}  // namespace vx::backup
