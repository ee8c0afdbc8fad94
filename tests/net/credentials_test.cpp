// Login validation, the credential string and its two codings.
#include "net/credentials.h"
#include "platform/w1251_literal.h"

#include <gtest/gtest.h>

using namespace orlamo::cp1251::literals;
using namespace orlamo::net;

TEST(Credentials, LoginValidation) {
    struct Case {
        const char* login;
        std::optional<int> number;
    } cases[] = {
        {"tv1234", 1234},         {"tv0129", 129},          {"tv0026", std::nullopt}, // 26 + offset has 4 digits
        {"TV1234", std::nullopt}, {"tv123", std::nullopt},  {"tv12345", std::nullopt},
        {"tv12a4", std::nullopt}, {"tv-123", std::nullopt}, {"tv 123", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(LoginNumber(c.login), c.number) << c.login;
}

TEST(Credentials, CredentialStringInterleavesDigitsAndPassword) {
    const std::string digits = std::to_string(1234 + kLoginOffset);
    const std::string eight = CredentialString(1234, "abcdefgh");
    EXPECT_EQ(eight.size(), 13u);
    const std::string interleaved{digits[0], 'a', digits[1], 'b', digits[2], 'c', digits[3], 'd', digits[4], 'e'};
    EXPECT_EQ(eight, interleaved + "fgh");
    EXPECT_EQ(LoginOfCredential(eight), "tv1234");
    EXPECT_EQ(PasswordOfCredential(eight), "abcdefgh");

    // A short password takes only as many digits; the login read back is then not the one typed.
    const std::string two = CredentialString(1234, "xy");
    const std::string expected{digits[0], 'x', digits[1], 'y'};
    EXPECT_EQ(two, expected);
    EXPECT_NE(LoginOfCredential(two), "tv1234");
}

TEST(Credentials, UserIdRoundTripsWithRandomAddends) {
    const std::string credential = CredentialString(1234, "Пароль pass"_w1251); // Cyrillic: negative codes
    const std::string a = EncodeUserId(credential, SeededAddends(1));
    const std::string b = EncodeUserId(credential, SeededAddends(2));
    EXPECT_NE(a, b);
    EXPECT_EQ(DecodeUserId(a), credential);
    EXPECT_EQ(DecodeUserId(b), credential);
    EXPECT_EQ(std::count(a.begin(), a.end(), ';'), static_cast<long>(2 * credential.size()));
    EXPECT_NE(a.find('-'), std::string::npos);
}

TEST(Credentials, UserIdDecodingRules) {
    const std::string first = std::to_string(70 * kUserIdMultiplier);
    EXPECT_EQ(DecodeUserId(first + ";5;"), "A");
    EXPECT_EQ(DecodeUserId(first + ";5;123"), "A"); // a trailing number without ';' is ignored
    EXPECT_EQ(DecodeUserId(first + ";5;x;1;"), ""); // a number that does not convert empties the login
    EXPECT_EQ(DecodeUserId(""), "");
}

// Found by reading DecodeUserId for credentials_fuzz (a seed of its corpus now): numbers near the ends of the
// 64-bit range overflowed the subtraction (undefined behaviour); the low 8 bits are taken modulo 2^64.
TEST(Credentials, UserIdDecodingOfHugeNumbersKeepsTheLowBits) {
    EXPECT_EQ(DecodeUserId("9000000000000000000;-8000000000000000000;"), std::string(1, static_cast<char>(146)));
    EXPECT_EQ(DecodeUserId("-9223372036854775808;9223372036854775807;"), std::string(1, static_cast<char>(184)));
    EXPECT_EQ(DecodeUserId("9223372036854775808;0;"), ""); // beyond the range: does not convert
}

TEST(Credentials, RequestIdCountsHighBytesAsNegative) {
    const std::string credential = std::string("1\x80", 2);
    EXPECT_EQ(EncodeRequestId(credential, 1'700'000'042),
              std::to_string((49 + 42) * kIdMultiplier) + "|" + std::to_string((-128 + 42) * kIdMultiplier) + "|");
    EXPECT_EQ(EncodeRequestId("", 5), "");
    EXPECT_EQ(DecodeRequestId(EncodeRequestId(credential, 77), 77), credential);
    EXPECT_EQ(DecodeRequestId("12|x|", 0), std::nullopt);
    EXPECT_EQ(DecodeRequestId("14|", 0), std::nullopt); // not a multiple of the multiplier
}
