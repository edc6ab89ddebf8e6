// The decoder source catalogue behind the main window: a damaged source file is named to the
// operator when the catalogue loads; an unreadable one is told on the status line and in the
// log list, and not saved over; a catalogue past a site's size is read on a worker.

#include "main/services/catalogue_sources.h"
#include "codecs/sources/catalogue_files.h"

#include "foundation/app/refused_files.h"
#include "foundation/app/unread_files.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ui/prompt.h"
#include "testsupport/event_wait.h"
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

// A catalogue of more sources than a site keeps is read on a worker: the window goes on with
// empty lists (loadedLater runs once they are filled, with every source and group); one of a
// site's size is read at once; a later load drops the answer of one under way.
TEST(CatalogueSourcesTest, ACatalogueFarPastASitesSizeIsReadOnAWorker) {
    test::TempDataRoot root;
    const auto store = [&root](int sources) {
        codecs::DecSourceMgr stored;
        codecs::DecSourceNode* group = stored.localNode.addChild();
        group->title = QStringLiteral("Gate");
        for (int i = 0; i < sources; ++i) {
            auto s = std::make_unique<codecs::DecSource>();
            s->ip = QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
            codecs::DecSource* added = stored.localSources.add(std::move(s));
            (i % 2 ? group->sources : stored.localNode.sources).push_back(added);
        }
        EncryptIniFile ini(root.file(QStringLiteral("Config/Config.ini")), false);
        ASSERT_TRUE(codecs::saveToLegacyFiles(stored, ini, QStringLiteral("DEC"),
                                              root.file(QStringLiteral("Config"))));
    };
    const int large = int((CatalogueSources::kLoadAtOnceBytes - 16) / codecs::kSourceRecordSize) + 1;
    const struct {
        int sources;
        bool later;
    } cases[] = {{large, true}, {100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sources);
        store(c.sources);
        EncryptIniFile config(root.file(QStringLiteral("Config/Config.ini")), false);
        CatalogueSources catalogue;
        int told = 0;
        catalogue.loadedLater = [&told] { ++told; };
        catalogue.load(config);
        EXPECT_EQ(catalogue.loading(), c.later);
        EXPECT_EQ(catalogue.activeCount(), c.later ? 0 : c.sources);
        ASSERT_TRUE(test::pumpUntil([&] { return !catalogue.loading(); }, 30000));
        EXPECT_EQ(told, c.later ? 1 : 0);
        EXPECT_EQ(catalogue.activeCount(), c.sources);
        ASSERT_EQ(catalogue.catalogue().localNode.nodes.size(), 1u);
        EXPECT_EQ(int(catalogue.catalogue().localNode.nodes[0]->sources.size()), c.sources / 2);
        EXPECT_EQ(catalogue.catalogue().localNode.nodes[0]->sources[0],
                  catalogue.catalogue().localSources.at(1));
    }
    // Two loads after each other: only the later one's lists are taken.
    store(large);
    EncryptIniFile config(root.file(QStringLiteral("Config/Config.ini")), false);
    CatalogueSources catalogue;
    int first = 0, second = 0;
    catalogue.loadLater(config, [&first] { ++first; });
    catalogue.loadLater(config, [&second] { ++second; });
    ASSERT_TRUE(test::pumpUntil([&] { return !catalogue.loading(); }, 30000));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(catalogue.activeCount(), large);
}

}  // namespace
}  // namespace vx
