#pragma once
// Where a tool program of this build is (an emulator, a helper): in the folder ctest names
// (VX_TOOLS_DIR), else, for a test program run directly, in the tools folder beside the
// tests folder.

#include <QCoreApplication>
#include <QString>

namespace vx::test {

inline QString toolProgram(const QString& name) {
    QString dir = qEnvironmentVariable("VX_TOOLS_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools");
    return dir + u'/' + name;
}

}  // namespace vx::test
