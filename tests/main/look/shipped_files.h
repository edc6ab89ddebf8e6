#pragma once
// The language files shipped in the source tree, English and Chinese, and what a text in
// English must not show.

#include "foundation/lang/language_file.h"

#include <gtest/gtest.h>
#include <QFile>
#include <vector>

namespace vx::test {

struct ShippedLanguage {
    const char* folder;
    LanguageFile file;
};

// A Chinese character or Chinese punctuation: what no text may show with English chosen.
inline bool showsChinese(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
            (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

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
