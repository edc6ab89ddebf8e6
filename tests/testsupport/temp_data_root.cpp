/*
 * Points the process-wide data root at a temporary folder for the object's lifetime and gives
 * tests file access by paths relative to it.
 */
#include "testsupport/temp_data_root.h"

#include "foundation/app/data_root.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

namespace vx::test {

TempDataRoot::TempDataRoot() {
    setDataRoot(dir_.path());
}

TempDataRoot::~TempDataRoot() {
    // Runs before dir_ is destroyed, so the root is unset while its folder still exists.
    setDataRoot(QString());
}

QString TempDataRoot::file(const QString& relative) const {
    return dir_.path() + u'/' + relative;
}

void TempDataRoot::write(const QString& relative, const QByteArray& bytes) const {
    const QString p = file(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QByteArray TempDataRoot::read(const QString& relative) const {
    QFile f(file(relative));
    // A file that can't be opened and an empty file both give empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int fileMode(const QString& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path.toStdString(), error);
    if (error || !std::filesystem::exists(status))
        return -1;
    return int(status.permissions() & std::filesystem::perms::mask);
}

}  // namespace vx::test
