// What a start tells of its data root before the window exists, as the operator sees it: a
// first start whose data folder cannot be made ends with its reason in an error box, and a
// data root on a read-only mount starts after a warning box; both texts also reach standard
// error (a start from a terminal).

#include "main/startup/start_notices.h"

#include "foundation/app/data_root_lock.h"
#include "foundation/app/installed_layout.h"
#include "foundation/lang/text_table.h"
#include "main/startup/startup_switches.h"
#include "main/support/prompt_recorder.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace vx {
namespace {

TEST(StartNotices, AFirstStartThatCannotMakeItsFolderAndAReadOnlyRootAreBoxes) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("first-start/Config")));
    // A file where the data folder's parent should be: the folder cannot be made (whoever
    // runs the test).
    QFile blocker(dir.filePath(QStringLiteral("home")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const DataRootSetUp made = prepareDataRoot(dir.filePath(QStringLiteral("home/data")),
                                               dir.filePath(QStringLiteral("first-start")));
    ASSERT_FALSE(made.error.isEmpty());
    const QString root = dir.filePath(QStringLiteral("mounted"));

    const struct {
        const char* name;
        std::function<int()> tell;
        PromptKind kind;
        QString text;
        int exitCode;  // -1: the start goes on
    } cases[] = {
        {"first-start folder cannot be made", [&] { return refuseStart(made.error); },
         PromptKind::Error, made.error, 1},
        {"read-only data root",
         [&] {
             warnReadOnlyDataRoot(root);
             return -1;
         },
         PromptKind::Warning, dataRootReadOnlyText(root), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::PromptRecorder prompts;
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.tell(), c.exitCode);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].kind, c.kind);
        EXPECT_EQ(prompts.shown()[0].text, c.text);
        EXPECT_NE(err.find(c.text.toStdString()), std::string::npos) << err;
    }
}

// A data folder that is not there or holds no edition names what to do next, for the layout
// the console runs from: a build folder and an installed console with the tools package have
// the program that prepares one; an installed console alone makes its own folder; a console
// without either points at scripts/run.sh. In both built-in languages.
TEST(StartNotices, AMissingDataFolderNamesTheNextStepInTheStartUpLanguage) {
    QTemporaryDir dir;
    auto program = [&](const QString& relative) {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    program(QStringLiteral("build/app/videowall-console"));
    program(QStringLiteral("build/tools/prepare-run-data"));
    program(QStringLiteral("usr/bin/videowall-console"));
    program(QStringLiteral("usr/libexec/videowall-console/prepare-run-data"));
    program(QStringLiteral("opt/bin/videowall-console"));
    QDir().mkpath(dir.filePath(QStringLiteral("opt/share/videowall-console/first-start")));
    program(QStringLiteral("alone/videowall-console"));
    const QString folder = dir.filePath(QStringLiteral("my data"));

    const struct {
        const char* programFolder;
        const char* english;
        const char* chinese;
    } cases[] = {
        {"build/app", "To prepare a data folder there, run: ", "要在那里准备数据目录，请运行："},
        {"usr/bin", "To prepare a data folder there, run: ", "要在那里准备数据目录，请运行："},
        {"opt/bin", "Started without --data-root", "不指定 --data-root"},
        {"alone", "scripts/run.sh", "scripts/run.sh"},
    };
    for (const int lcid : {2052, 1033}) {
        setBuiltInTextLanguage(lcid);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.programFolder) + (lcid == 1033 ? " (English)" : ""));
            const QString step =
                dataRootNextStepText(folder, dir.filePath(QString::fromLatin1(c.programFolder)));
            EXPECT_TRUE(step.contains(QString::fromUtf8(lcid == 1033 ? c.english : c.chinese)))
                << step.toStdString();
            if (QByteArray(c.english).startsWith("To prepare")) {
                // A command to copy: the path with a blank is quoted.
                EXPECT_TRUE(step.contains(QStringLiteral("prepare-run-data --first-start --data-root '") +
                                          folder + u'\''))
                    << step.toStdString();
            }
        }
        // The problem itself is in the same language, the step on a line of its own.
        StartupSwitches switches;
        switches.dataRoot = folder;
        const QString told = withDataRootNextStep(
            chosenDataRootProblem(switches, {}).value_or(QString()), folder,
            dir.filePath(QStringLiteral("build/app")));
        EXPECT_EQ(told.contains(QStringLiteral("does not exist")), lcid == 1033) << told.toStdString();
        EXPECT_EQ(told.contains(QStringLiteral("不存在")), lcid == 2052) << told.toStdString();
        EXPECT_EQ(told.count(u'\n'), 1) << told.toStdString();
    }
    setBuiltInTextLanguage(2052);
}

}  // namespace
}  // namespace vx
