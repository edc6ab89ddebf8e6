// The wall-demo program renders a wall with windows and monitors into a PNG file.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Runs the wall-demo program as a separate process with an output path in a temporary directory,
// then checks the exit code and the picture it leaves there. The program is looked up in
// VX_TOOLS_DIR, or in the tools directory next to the test binary's own when that variable is
// unset or empty.
QString programPath() {
    QString dir = qEnvironmentVariable("VX_TOOLS_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools");
    return dir + QStringLiteral("/wall-demo");
}

TEST(WallDemoTest, RendersAWallThatIsNotBlank) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("wall.png"));
    QProcess process;
    process.start(programPath(), {out});
    ASSERT_TRUE(process.waitForStarted(10000)) << programPath().toStdString();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    const QImage img(out);
    // A missing or unreadable file loads as a null image.
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(1280, 720));
    QSet<QRgb> colours;
    // Every fourth pixel each way gives 320 x 180 samples.
    for (int y = 0; y < img.height(); y += 4) {
        for (int x = 0; x < img.width(); x += 4)
            colours.insert(img.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 30);
    EXPECT_TRUE(colours.contains(qRgb(0xA1, 0xC0, 0xE9)));  // the desktop
    EXPECT_TRUE(colours.contains(qRgb(0x00, 0x00, 0x80)));  // the selected window's caption
}

}  // namespace
