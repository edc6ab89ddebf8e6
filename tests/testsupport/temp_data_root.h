#pragma once
// A fresh temporary data root for one test: created on construction, made current, and
// removed (with the previous root restored) on destruction.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace vx::test {

class TempDataRoot {
public:
    TempDataRoot();
    ~TempDataRoot();
    TempDataRoot(const TempDataRoot&) = delete;
    TempDataRoot& operator=(const TempDataRoot&) = delete;

    QString path() const { return dir_.path(); }
    // Absolute path of a file below the root ("Config/Setting.ini").
    QString file(const QString& relative) const;
    // Writes bytes to a file below the root, creating folders.
    void write(const QString& relative, const QByteArray& bytes) const;
    QByteArray read(const QString& relative) const;

private:
    QTemporaryDir dir_;
};

// The file's permission bits (0644, 0600 ...); -1 when it does not exist.
int fileMode(const QString& path);

}  // namespace vx::test
