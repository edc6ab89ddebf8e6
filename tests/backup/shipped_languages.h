#pragma once
// The sync texts in each language the console ships: a test runs its cases once in Chinese and
// once in English, read from the source tree's language files.

#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"

#include <gtest/gtest.h>

#include <functional>

namespace vx::backup {

// Runs `body` in Chinese, then in English (its argument: whether the language is English), and
// leaves the built-in texts in place afterwards.
inline void inEachShippedLanguage(const std::function<void(bool english)>& body) {
    LangMgr& languages = getLangManager();
    languages.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
    for (const int code : {2052, 1033}) {
        ASSERT_TRUE(languages.setCurrentIndex(languages.indexOfLanguage(code)));
        SCOPED_TRACE(code == 1033 ? "in English" : "in Chinese");
        body(code == 1033);
    }
    EXPECT_TRUE(languages.setCurrentIndex(languages.indexOfLanguage(2052)));
    languages.setLanguagePath(QStringLiteral("/nonexistent"));
    resourceTexts().reset();
}

}  // namespace vx::backup
