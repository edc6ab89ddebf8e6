#pragma once
// A stored INI file as the next start of the console reads it back.

#include "foundation/ini/encrypt_ini_file.h"

#include <gtest/gtest.h>
#include <memory>

namespace vx::test {

inline std::unique_ptr<EncryptIniFile> reparse(const EncryptIniFile& ini) {
    auto copy = std::make_unique<EncryptIniFile>(QString(), false);
    EXPECT_TRUE(copy->loadFromStream(ini.ini().bytes()));
    return copy;
}

}  // namespace vx::test
