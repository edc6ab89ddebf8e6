/*
 * Checks that ensureEncDecAccount keeps a stored account only when it is complete, and otherwise
 * replaces user and password together with a default. The table cases run without security
 * settings and so expect the built-in pair, while the last test first puts a Setting.ini under its
 * temporary data root and expects the pair from there.
 */
#include "main/shell/enc_dec_account.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

const QString kSection = QStringLiteral("ENCDECUSER");

struct AccountCase {
    const char* name;
    const char* user;  // nullptr: key missing
    // As with the user, nullptr leaves the key out, while "" is written as an empty value.
    const char* password;
    const char* expectedUser;
    const char* expectedPassword;
};

class EncDecAccountTest : public ::testing::TestWithParam<AccountCase> {};

TEST_P(EncDecAccountTest, CompleteAccountsStayOthersGetTheDefault) {
    const AccountCase& c = GetParam();
    test::TempDataRoot root;  // no security settings: the built-in default account
    EncryptIniFile config(QString(), false);
    if (c.user)
        config.writeString(kSection, QStringLiteral("USER"), QString::fromLatin1(c.user));
    if (c.password)
        config.writeString(kSection, QStringLiteral("PASSWORD"), QString::fromLatin1(c.password));
    const EncDecAccount a = ensureEncDecAccount(config);
    EXPECT_EQ(a.user, QString::fromLatin1(c.expectedUser));
    EXPECT_EQ(a.password, QString::fromLatin1(c.expectedPassword));
    // Reading the config back shows that the pair returned is also the one stored, so a default is
    // written and not just handed out.
    EXPECT_EQ(config.readString(kSection, QStringLiteral("USER")), a.user);
    EXPECT_EQ(config.readString(kSection, QStringLiteral("PASSWORD")), a.password);
}

// Half an account is never mixed with the default: in PasswordMissing the stored "op" gives way
// too, and in UserEmpty the stored "pw" does.
INSTANTIATE_TEST_SUITE_P(Table, EncDecAccountTest,
                         ::testing::Values(AccountCase{"Stored", "op", "pw", "op", "pw"},
                                           AccountCase{"Missing", nullptr, nullptr,
                                                       "Rk7mWq2TbXe9LsPa", "Hv4NcJ8yDu3GfZo6"},
                                           AccountCase{"PasswordMissing", "op", nullptr,
                                                       "Rk7mWq2TbXe9LsPa", "Hv4NcJ8yDu3GfZo6"},
                                           AccountCase{"UserEmpty", "", "pw", "Rk7mWq2TbXe9LsPa",
                                                       "Hv4NcJ8yDu3GfZo6"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EncDecAccountDefault, ComesFromTheSecuritySettings) {
    test::TempDataRoot root;
    {
        EncryptIniFile setting(root.file(QStringLiteral("Config/Setting.ini")), false);
        setting.writeString(QStringLiteral("Security"), QStringLiteral("EncDecDefaultUser"),
                            QStringLiteral("site"));
        setting.writeString(QStringLiteral("Security"), QStringLiteral("EncDecDefaultPassword"),
                            QStringLiteral("sitepw"));
        // The settings must be in the file before the call below, which is handed only the config
        // and has to find them through the data root.
        setting.updateFile();
    }
    // Neither key is stored here, so the default has to be used.
    EncryptIniFile config(QString(), false);
    const EncDecAccount a = ensureEncDecAccount(config);
    EXPECT_EQ(a.user, QStringLiteral("site"));
    EXPECT_EQ(a.password, QStringLiteral("sitepw"));
}

}  // namespace
}  // namespace vx
