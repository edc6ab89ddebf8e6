// The decoder source catalogue behind the main window: a damaged source file is named to the
// operator when the catalogue loads; an unreadable one is told on the status line and in the
// log list, and not saved over.

#include "main/services/catalogue_sources.h"
#include "foundation/app/refused_files.h"
#include "foundation/app/unread_files.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ui/prompt.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QDir>
#include <cerrno>

namespace vx {
namespace {

TEST(CatalogueSourcesTest, DamagedSourceFileIsNamedToTheOperator) {
    test::TempDataRoot root;
    // As stored: a header that counts three records, and none follow.
    QByteArray stored(16, '\0');
    stored[0] = 3;
    root.write(QStringLiteral("Config/DecoderSource.dat"), stored);
    QStringList warnings;
    const auto previous =
        setPromptService(std::make_shared<FunctionPromptService>([&](const PromptRequest& r) {
            if (r.kind == PromptKind::Warning)
                warnings << r.text;
            return r.defaultButton;
        }));
    CatalogueSources catalogue;
    EncryptIniFile config(QString(), false);
    catalogue.load(config);
    setPromptService(previous);
    EXPECT_EQ(catalogue.activeCount(), 0);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(
        QDir::toNativeSeparators(root.file(QStringLiteral("Config/DecoderSource.dat")))))
        << warnings.first().toStdString();
    // The file stays until a save replaces it; a copy of it is kept beside it.
    EXPECT_EQ(root.read(QStringLiteral("Config/DecoderSource.dat")), stored);
    EXPECT_EQ(QDir(root.file(QStringLiteral("Config")))
                  .entryList({QStringLiteral("DecoderSource.dat.damaged-*")})
                  .size(),
              1);
}

TEST(CatalogueSourcesTest, AnUnreadableSourceFileIsToldWithoutABoxAndNotSavedOver) {
    // Unreadable when the console starts; readable again when the operator's settings are
    // saved: the operator's sources stay.
    test::TempDataRoot root;
    clearUnreadFilesForTests();
    refusedFileNotices().takeNotes();
    QByteArray stored(16, '\0');  // a whole, empty catalogue
    root.write(QStringLiteral("Config/DecoderSource.dat"), stored);
    const QString file = root.file(QStringLiteral("Config/DecoderSource.dat"));
    injectReadFailureForTests(file, EIO);
    QStringList boxes;
    const auto previous =
        setPromptService(std::make_shared<FunctionPromptService>([&](const PromptRequest& r) {
            boxes << r.text;
            return r.defaultButton;
        }));
    CatalogueSources catalogue;
    EncryptIniFile config(QString(), false);
    catalogue.load(config);
    setPromptService(previous);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(refusedFileNotices().takeNotes(),
              QStringList{unreadFileText(file, UnreadReason::ReadError)});
    injectReadFailureForTests(file, 0);
    catalogue.saveServerSettings(config);
    EXPECT_EQ(root.read(QStringLiteral("Config/DecoderSource.dat")), stored);
    EXPECT_EQ(refusedFileNotices().takeNotes(),
              QStringList{unreadSaveRefusedText(file, UnreadReason::ReadError)});
    clearUnreadFilesForTests();
}

}  // namespace
}  // namespace vx
