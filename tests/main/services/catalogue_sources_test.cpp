// The decoder source catalogue behind the main window: a damaged source file is named to the
// operator when the catalogue loads.

#include "main/services/catalogue_sources.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ui/prompt.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QDir>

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

}  // namespace
}  // namespace vx
