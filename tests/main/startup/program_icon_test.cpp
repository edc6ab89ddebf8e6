#include "main/startup/program_icon.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

namespace vx {
namespace {

// Without an icon file and an installed theme icon (a console run from its build folder) the
// console still has a picture for its windows and its tray entry; a file that is no picture
// does not blank it either.
TEST(ProgramIcon, AConsoleWithoutAnIconFileOrThemeStillHasAPicture) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("videowall-console.ico"));
    const QString broken = dir.filePath(QStringLiteral("broken.ico"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no picture");
    f.close();
    for (const QString& file : {QString(), missing, broken}) {
        SCOPED_TRACE(file.toStdString());
        const QIcon icon = programIcon(file, QStringLiteral("no-such-theme-icon-vx"));
        ASSERT_FALSE(icon.isNull());
        const QImage image = icon.pixmap(32, 32).toImage();
        ASSERT_FALSE(image.isNull());
        // The wall's dark frame at its corner, a screen's blue, the window's green.
        EXPECT_EQ(QColor(image.pixel(1, 8)).name(), QStringLiteral("#2e3436"));
        EXPECT_EQ(QColor(image.pixel(4, 5)).name(), QStringLiteral("#3465a4"));
        EXPECT_EQ(QColor(image.pixel(14, 12)).name(), QStringLiteral("#73d216"));
    }
}

}  // namespace
}  // namespace vx
