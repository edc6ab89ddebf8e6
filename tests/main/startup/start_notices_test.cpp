// What a start tells of its data root before the window exists, as the operator sees it: a
// first start whose data folder cannot be made ends with its reason in an error box, and a
// data root on a read-only mount starts after a warning box; both texts also reach standard
// error (a start from a terminal).

#include "main/startup/start_notices.h"

#include "foundation/app/data_root_lock.h"
#include "foundation/app/installed_layout.h"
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

}  // namespace
}  // namespace vx
