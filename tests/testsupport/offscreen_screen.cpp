/*
 * Compares the primary screen's size with the one asked for and, on a mismatch, writes a
 * one-screen configuration and starts the same executable again, filtered to the current test. An
 * environment variable marks the child, which comes through here again and either finds its screen
 * right or fails. The parent blocks until the child ends, turns its result into a test
 * expectation, and returns false even when the child passed.
 */
#include "testsupport/offscreen_screen.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

namespace vx::test {

bool onOffscreenScreen(QSize size) {
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->geometry().size() == size)
        return true;
    // The marker stops recursion: a child whose screen is still wrong fails here instead of
    // starting a child of its own.
    if (qEnvironmentVariableIsSet("VX_OFFSCREEN_SCREEN_CHILD")) {
        ADD_FAILURE() << "the offscreen platform did not take the " << size.width() << "x" << size.height()
                      << " screen of its configuration";
        return false;
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) {
        ADD_FAILURE() << "no current test to run on a " << size.width() << "x" << size.height() << " screen";
        return false;
    }
    // The folder goes when this function returns, so the child must be waited for before that.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        ADD_FAILURE() << "no temporary folder for the screen configuration";
        return false;
    }
    QJsonObject screen{{QStringLiteral("name"), QStringLiteral("Test")},
                       {QStringLiteral("x"), 0},
                       {QStringLiteral("y"), 0},
                       {QStringLiteral("width"), size.width()},
                       {QStringLiteral("height"), size.height()},
                       {QStringLiteral("logicalDpi"), 96},
                       {QStringLiteral("logicalBaseDpi"), 96},
                       {QStringLiteral("dpr"), 1}};
    const QJsonObject config{{QStringLiteral("screens"), QJsonArray{screen}}};
    const QString file = dir.filePath(QStringLiteral("screen.json"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(config).toJson()) <= 0) {
        ADD_FAILURE() << "cannot write " << file.toStdString();
        return false;
    }
    // Closing flushes what QFile still buffers, so the child reads a complete file.
    out.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited shard setting could leave the one filtered test out of the child's run, and
    // GTEST_OUTPUT could make the child overwrite the parent's report.
    for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_FILTER", "GTEST_BRIEF",
                             "GTEST_OUTPUT"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("VX_OFFSCREEN_SCREEN_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + file);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString name = QString::fromLatin1(info->test_suite_name()) + u'.' + QString::fromLatin1(info->name());
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + name});
    // A child test program under the sanitizers on a loaded machine: minutes, bounded.
    const bool finished = child.waitForFinished(540000);
    if (!finished)
        child.kill(), child.waitForFinished(10000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    // Exit code 0 alone proves too little: a skipped test gives it as well, with 0 tests passed,
    // so the output must also report one passed test.
    EXPECT_TRUE(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                output.contains(QStringLiteral("[  PASSED  ] 1 test")))
        << name.toStdString() << " on a " << size.width() << "x" << size.height() << " screen:\n"
        << output.toStdString();
    return false;
}

}  // namespace vx::test
