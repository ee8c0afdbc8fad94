// The request bytes of an exchange (against golden files) and Base64.
#include "net/credentials.h"
#include "net/http_message.h"
#include "platform/w1251_literal.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace orlamo::net;
using orlamo::testing::ReadFile;
using orlamo::testing::TestDataDir;

namespace {

// Fixed because the id in the request depends on the time: the password's first byte, 0xCF, counts
// as -49, so its number is (-49 + 89) * kIdMultiplier on each run.
constexpr std::int64_t kTime = 1450656789; // T = 89
// Login 1234 with the password "Пароль": the interleaved credential holds bytes >= 0x80 (negative in the id).
const std::string kCredential = CredentialString(1234, "Пароль"_w1251);

} // namespace

TEST(HttpRequest, MatchesGoldenBytes) {
    struct Case {
        const char* file;
        std::string proxyUser;
        // The third password is split after \xE5 because a hex escape takes in every hex digit
        // that follows, and the c of "cret" is one.
        std::string proxyPassword;
    } cases[] = {
        {"request_direct.bin", "", ""},
        {"request_direct.bin", "", "secret"}, // a password without a user sends no authorisation
        {"request_proxy.bin", "user",
         "s\xE5"
         "cret"},
    };
    for (const auto& c : cases) {
        RequestFields f{"tv1.orlamo.ru", "login", "20", c.proxyUser, c.proxyPassword, kCredential, "20,300,1000"};
        EXPECT_EQ(BuildRequestText(f, kTime), ReadFile(TestDataDir() / "net" / c.file)) << c.file;
    }
}

TEST(HttpRequest, ContentLengthIs97PlusKeyAndHostKeepsItsPort) {
    // The last key needs its explicit length, as a plain literal would end at the NUL; its CR LF
    // must count as data.
    for (const std::string& dkey : {std::string(), std::string("0123456789"), std::string("\x00\xFF\r\n", 4)}) {
        RequestFields f{"127.0.0.1:8080", "getprogram", "20", "", "", "", dkey};
        const std::string text = BuildRequestText(f, 7);
        // The blank line is part of the pattern, so the match ends where the body begins.
        const std::string length = "\r\nContent-Length: " + std::to_string(97 + dkey.size()) + "\r\n\r\n";
        const auto at = text.find(length);
        ASSERT_NE(at, std::string::npos) << text;
        // Measures the body itself against the header: 107 bytes for the ten-digit key.
        EXPECT_EQ(text.size() - at - length.size(), 97 + dkey.size());
        EXPECT_EQ(text.rfind("POST http://127.0.0.1:8080/getprogram.php?id=&prog=20&time=7 HTTP/1.0\r\n", 0), 0u);
        EXPECT_NE(text.find("\r\nHost: 127.0.0.1:8080\r\nReferer: http://127.0.0.1:8080\r\n"), std::string::npos);
    }
}

TEST(HttpRequest, Base64StandardAlphabetWithPadding) {
    // FB FF BF splits into 62, 63, 62, 63, reaching both symbols of the alphabet.
    struct Case {
        std::string in;
        const char* out;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foobar", "Zm9vYmFy"},
                 {"\xFB\xFF\xBF", "+/+/"},
                 {std::string("\x00\x00", 2), "AAA="},
                 {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="}};
    for (const auto& c : cases)
        EXPECT_EQ(Base64(c.in), c.out) << c.in;
    // 300 bytes give 400 characters, well past the 76 at which MIME encoders wrap.
    EXPECT_EQ(Base64(std::string(300, 'x')).find('\n'), std::string::npos);
}
