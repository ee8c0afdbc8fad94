// Per-user protection of stored secrets.
#include "platform/data_protection.h"
#include "platform/settings_store.h"
#include "platform/w1251_literal.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <thread>

using namespace orlamo::cp1251::literals;
using namespace orlamo::platform;
using orlamo::testing::IsolatedUserConfig;
using orlamo::testing::ReadFile;
using orlamo::testing::WriteFile;
namespace fs = std::filesystem;

namespace {

// Holds bytes above 7F, so the tests do not rest on ASCII values alone.
constexpr std::string_view kPassword = "Пароль"_w1251;

std::string AllBytesFrom1() {
    std::string s;
    // The counter is an int because an unsigned char would wrap from FF to 0 and the loop would
    // never end. The zero byte is left out here and has a case of its own.
    for (int b = 1; b <= 0xFF; ++b)
        s += static_cast<char>(b);
    return s;
}

} // namespace

TEST(DataProtection, RoundTripsAnyBytes) {
    IsolatedUserConfig config;
    const std::string values[] = {
        "", "12345", AllBytesFrom1(), std::string("a\0b", 3), std::string(kPassword), std::string(1000, 'x'),
    };
    for (const std::string& v : values) {
        std::string stored = Protect(v);
        EXPECT_TRUE(IsProtected(stored));
        for (char c : stored) {
            // The lower bound also excludes the space. Bytes from 80 up fail whether char is
            // signed or not, being negative in one case and above 7E in the other.
            ASSERT_TRUE(c > 0x20 && c < 0x7F) << "stored form must be printable";
        }
        EXPECT_EQ(TryUnprotect(stored), v);
        EXPECT_EQ(Unprotect(stored), v);
        // Because of the nonce, two stored forms of the same value differ, so stored values can be
        // compared only after unprotecting them.
        EXPECT_NE(Protect(v), stored) << "each protection draws a fresh nonce";
    }
}

TEST(DataProtection, PlainValuesAreTakenAsTheyStand) {
    IsolatedUserConfig config;
    // Several of these are near misses of the prefix: cut short, in lower case, or preceded by a
    // space. Only the exact prefix at the very start marks a value as protected.
    for (std::string plain : {"", "secret", "ORLP1", "orlp1:abc", " ORLP1:", kPassword.data()}) {
        EXPECT_FALSE(IsProtected(plain));
        EXPECT_EQ(TryUnprotect(plain), plain);
        EXPECT_EQ(Unprotect(plain), plain);
    }
    EXPECT_FALSE(fs::exists(UserDataDir() / "protection.key")) << "reading plain values makes no key";
}

TEST(DataProtection, AlteredOrForeignValuesDoNotDecrypt) {
    IsolatedUserConfig config;
    const std::string good = Protect("password");
    std::string flipped = good;
    // Choosing B when the digit is already A guarantees a change, and both are base64 digits, so
    // the text still decodes and the refusal has to come from the decryption.
    flipped[good.size() / 2] = flipped[good.size() / 2] == 'A' ? 'B' : 'A';
    const std::string bad[] = {
        flipped,
        good.substr(0, good.size() - 4),        // cut short
        std::string(kProtectedPrefix),          // prefix alone
        std::string(kProtectedPrefix) + "!!!!", // not base64
        std::string(kProtectedPrefix) + "AAAA", // too short to hold nonce and tag
        good + "AAAA",                          // extra bytes
        good.substr(0, good.size() - 1) + "\n", // line end where a digit was
    };
    for (const std::string& s : bad) {
        EXPECT_EQ(TryUnprotect(s), std::nullopt) << s;
        // Unprotect turns a failure into an empty string, which looks the same as a protected
        // empty value. Callers that must tell them apart need TryUnprotect.
        EXPECT_EQ(Unprotect(s), "") << s;
    }

    IsolatedUserConfig otherUser;
    EXPECT_EQ(TryUnprotect(good), std::nullopt) << "another user's key, or none";
    // Until now this user may have had no key at all. Making one lets the second attempt run
    // against a wrong key instead of a missing one.
    Protect("makes this user's key");
    EXPECT_EQ(TryUnprotect(good), std::nullopt);
}

TEST(DataProtection, KeyFileIsPrivateMadeOnceAndNeverReplaced) {
    IsolatedUserConfig config;
    const std::string stored = Protect("x");
    const fs::path keyFile = UserDataDir() / "protection.key";
    struct stat st {};
    ASSERT_EQ(stat(keyFile.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string key = ReadFile(keyFile);
    EXPECT_EQ(key.size(), 32u);
    Protect("y");
    EXPECT_EQ(ReadFile(keyFile), key);

    // A damaged key is reported, not silently replaced (that would lose every stored secret for good).
    WriteFile(keyFile, key.substr(0, 31));
    // With 31 of 32 bytes left, Protect throws because it cannot store the value, while reading
    // reports a nullopt. Neither of them writes to the key file.
    EXPECT_THROW(Protect("z"), std::runtime_error);
    EXPECT_EQ(TryUnprotect(stored), std::nullopt);
    EXPECT_EQ(ReadFile(keyFile).size(), 31u);
}

TEST(DataProtection, RacingFirstUsesAgreeOnOneKey) {
    IsolatedUserConfig config;
    // Sized before the threads start, so each one writes to its own element and no lock is needed;
    // growing the vector meanwhile would move the elements.
    std::vector<std::string> stored(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < stored.size(); ++i) {
        threads.emplace_back([&stored, i] { stored[i] = Protect("value " + std::to_string(i)); });
    }
    for (auto& t : threads)
        t.join();
    for (size_t i = 0; i < stored.size(); ++i) {
        // A thread that had encrypted with a key which then lost the race would leave a value that
        // no longer decrypts.
        EXPECT_EQ(TryUnprotect(stored[i]), "value " + std::to_string(i));
    }
}
