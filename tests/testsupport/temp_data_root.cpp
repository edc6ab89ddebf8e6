#include "testsupport/temp_data_root.h"

#include "foundation/app/data_root.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vx::test {

TempDataRoot::TempDataRoot() {
    setDataRoot(dir_.path());
}

TempDataRoot::~TempDataRoot() {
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
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace vx::test
