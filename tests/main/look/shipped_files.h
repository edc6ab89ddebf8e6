#pragma once
// The language files shipped in the source tree, English and Chinese.

#include "foundation/lang/language_file.h"

#include <gtest/gtest.h>
#include <QFile>
#include <vector>

namespace vx::test {

struct ShippedLanguage {
    const char* folder;
    LanguageFile file;
};

inline std::vector<ShippedLanguage> shippedLanguages() {
    std::vector<ShippedLanguage> out;
    for (const char* folder : {"English", "Chinese"}) {
        QFile f(QStringLiteral(VX_SHIPPED_LANG_DIR "/%1/Veltrix.txt").arg(QLatin1String(folder)));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const std::optional<LanguageFile> parsed = LanguageFile::parse(f.readAll());
        EXPECT_TRUE(parsed) << f.fileName().toStdString() << " is no language file";
        if (parsed)
            out.push_back({folder, *parsed});
    }
    return out;
}

}  // namespace vx::test
