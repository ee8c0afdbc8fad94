// The account and proxy values of the settings key: what is read back from either stored form, and a write read
// back whole. Every test has its own settings folder.
#include "net/account_settings.h"
#include "net/credentials.h"
#include "platform/data_protection.h"
#include "platform/settings_store.h"
#include "platform/w1251_literal.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace orlamo;
using orlamo::testing::IsolatedUserConfig;
using platform::Settings;

TEST(AccountSettings, StoredSecretsInEitherForm) {
    IsolatedUserConfig config;
    // A protected value is unprotected; a plain one is taken as it stands; one that does not unprotect is empty.
    std::string damaged = platform::Protect("secret");
    // A character inside the base64 text (every bit of it counts; near the end some are padding).
    damaged[10] = damaged[10] == 'A' ? 'Q' : 'A';
    const std::string userId = net::EncodeUserId("1a2b", net::SeededAddends(3));
    struct Case {
        const char* name;
        std::string storedUserId, storedPassword, login, password;
    } cases[] = {{"protected", platform::Protect(userId), platform::Protect("secret"), "1a2b", "secret"},
                 {"plain", userId, "secret", "1a2b", "secret"},
                 {"damaged", damaged, damaged, "", ""},
                 {"not a coding", "12;x;", "", "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings::WriteText("UserID", c.storedUserId);
        Settings::WriteText("ProksyPassword", c.storedPassword);
        const net::AccountSettings s = net::ReadAccountSettings();
        EXPECT_EQ(s.credential, c.login);
        EXPECT_EQ(s.proxyPassword, c.password);
    }
}

TEST(AccountSettings, WrittenValuesReadBackWhole) {
    IsolatedUserConfig config;
    EXPECT_EQ(net::ReadAccountSettings().credential, ""); // no key: every value empty
    EXPECT_FALSE(Settings::KeyExists());

    net::AccountSettings written;
    written.credential = net::CredentialString(1234, "\xEF\xE0\xF0\xEE\xEB\xFC\x98"); // "пароль" and 0x98
    written.proxyHost = "proxy.local";
    written.proxyPort = "3128";
    written.proxyUser = "иван"_w1251;
    written.proxyPassword = "proxy;secret\x98";
    net::WriteAccountSettings(written);
    ASSERT_TRUE(Settings::KeyExists());

    const net::AccountSettings read = net::ReadAccountSettings();
    EXPECT_EQ(read.credential, written.credential);
    EXPECT_EQ(read.proxyHost, written.proxyHost);
    EXPECT_EQ(read.proxyPort, written.proxyPort);
    EXPECT_EQ(read.proxyUser, written.proxyUser);
    EXPECT_EQ(read.proxyPassword, written.proxyPassword);
    // The two secrets stand in the file only protected.
    EXPECT_TRUE(platform::IsProtected(*Settings::ReadText("UserID")));
    EXPECT_TRUE(platform::IsProtected(*Settings::ReadText("ProksyPassword")));
}
