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

// ---- What a reply's framing may do ----------------------------------------------------------------------------

namespace {

const std::string kOpen(kPayloadOpen);
const std::string kClose(kPayloadClose);
const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n";
// Named first: clang 14 fails on a std::string made straight from a _w1251 literal in an initialiser.
constexpr std::string_view kMalformedText = "поблочная передача (chunked) нарушена"_w1251;
constexpr std::string_view kEndedEarlyText = "поблочная передача (chunked) оборвана"_w1251;
constexpr std::string_view kCodingText = "неизвестное кодирование передачи: "_w1251;
constexpr std::string_view kLongerText = "ответ длиннее 20480000 байт"_w1251;
constexpr std::string_view kUnclosedText = "данные не закрыты разделителем"_w1251;
constexpr std::string_view kHttpErrorText = "Ошибка получения данных."_w1251;
constexpr std::string_view kNewsText = "06.00 Новости\r\n"_w1251;
const std::string kMalformed(kMalformedText);
const std::string kEndedEarly(kEndedEarlyText);
const std::string kCoding(kCodingText);
const std::string kLonger(kLongerText);
const std::string kUnclosed(kUnclosedText);
const std::string kHttpError(kHttpErrorText);
const std::string kNewVersion(kNewVersionNotice);

// Hexadecimal chunk-size line, the data and its CR LF.
std::string Chunk(const std::string& data, const std::string& extension = "") {
    char size[20];
    std::snprintf(size, sizeof size, "%zx", data.size());
    return size + extension + "\r\n" + data + "\r\n";
}

// A body sent as chunks of at most `piece` bytes (so delimiters and messages fall across chunk boundaries),
// then the last chunk and an empty trailer.
std::string Chunked(const std::string& body, std::size_t piece) {
    std::string out;
    for (std::size_t at = 0; at < body.size(); at += piece)
        out += Chunk(body.substr(at, piece));
    return out + "0\r\n\r\n";
}

} // namespace

// A chunked reply is decoded before anything is looked for in it: no chunk-size line, extension or trailer is ever
// handed on as payload. A chunk stream that is malformed or ends early, a transfer coding we cannot undo, a reply
// cut at the buffer size and a payload opened but never closed are broken replies (-3), with nothing handed on;
// a reply that simply has no delimiters stays an ordinary reply without payload (3).
TEST(HttpReply, FramingIsUndoneOrTheReplyIsRefused) {
    // A programme text of 0x69 bytes: the chunk-size line "69" must not end up inside it.
    const std::string text = std::string(kNewsText) + std::string(0x69 - kNewsText.size(), 'x');
    const std::string framed = kOpen + text + kClose;
    const std::string message = "MsG>hi<MsG\r\n";
    struct Case {
        const char* name;
        std::string received;
        bool cut;
        int result;
        std::string reply;
        std::string fault; // start of the fault text, "" when none
        std::string shown; // the message shown, "" when none
    } cases[] = {
        // Decoded.
        {"chunked, one chunk of 0x69 bytes", kChunkedHead + Chunk(kOpen) + Chunk(text) + Chunk(kClose) + "0\r\n\r\n",
         false, 1, text, "", ""},
        {"chunked, delimiters and message split across chunks", kChunkedHead + Chunked(message + framed, 7), false, 1,
         text, "", "hi"},
        {"header name and coding in any case, HTTP/1.0 status line",
         "HTTP/1.0 200 OK\r\ntransfer-encoding:  Chunked \r\n\r\n" + Chunked(framed, 50), false, 1, text, "", ""},
        {"chunk extensions", kChunkedHead + Chunk(framed, ";name=value") + Chunk("", " ; last"), false, 1, text, "",
         ""},
        {"extension on the last chunk and a trailer",
         kChunkedHead + Chunk(framed) + "0;done\r\nExpires: never\r\nX-Check: 69\r\n\r\n", false, 1, text, "", ""},
        {"identity and chunked over two fields",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\nTRANSFER-ENCODING: chunked\r\n\r\n" + Chunked(framed, 9),
         false, 1, text, "", ""},
        {"bytes after the end are not payload", kChunkedHead + Chunked(framed, 64) + "5\r\nxxxxx\r\n", false, 1, text,
         "", ""},
        {"chunked, only a server message", kChunkedHead + Chunked("MsG>Wrong login<MsG", 4), false, 3, "", "",
         "Wrong login"},
        {"chunked, new version: the decoded body whole",
         kChunkedHead + Chunked("MsG>" + kNewVersion + "<MsG" + framed, 10), false, 2,
         "MsG>" + kNewVersion + "<MsG" + framed, "", kNewVersion},
        {"HTTP/1.1 with a length and no coding: as it came", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n" + framed,
         false, 1, text, "", ""},
        {"a failure head keeps its body as it came", "HTTP/1.1 502 Bad Gateway\r\nTransfer-Encoding: chunked\r\n\r\n5",
         false, -2, "5", "", kHttpError},
        // Malformed chunk streams.
        {"size not hexadecimal", kChunkedHead + "zz\r\n" + framed + "\r\n0\r\n\r\n", false, -3, "", kMalformed, ""},
        {"size missing", kChunkedHead + "\r\n" + framed + "\r\n0\r\n\r\n", false, -3, "", kMalformed, ""},
        {"size followed by junk", kChunkedHead + "5x\r\nabcde\r\n0\r\n\r\n", false, -3, "", kMalformed, ""},
        {"size of 16 digits", kChunkedHead + "0000000000000005\r\nabcde\r\n0\r\n\r\n", false, -3, "", kMalformed, ""},
        {"data longer than its size", kChunkedHead + "3\r\nabcde\r\n0\r\n\r\n", false, -3, "", kMalformed, ""},
        {"a bare LF inside a size line", kChunkedHead + "5\nabcde\r\n0\r\n\r\n", false, -3, "", kMalformed, ""},
        {"trailer line without a colon", kChunkedHead + Chunk(framed) + "0\r\nnot a field\r\n\r\n", false, -3, "",
         kMalformed, ""},
        // Chunk streams that end early.
        {"cut inside a chunk", kChunkedHead + Chunk(framed).substr(0, 60), false, -3, "", kEndedEarly, ""},
        {"no last chunk", kChunkedHead + Chunk(framed), false, -3, "", kEndedEarly, ""},
        {"trailer never ended", kChunkedHead + Chunk(framed) + "0\r\n", false, -3, "", kEndedEarly, ""},
        {"size larger than what came", kChunkedHead + "ffff\r\n" + framed + "\r\n0\r\n\r\n", false, -3, "", kEndedEarly,
         ""},
        {"empty chunked body", kChunkedHead, false, -3, "", kEndedEarly, ""},
        // Codings we cannot undo.
        {"gzip under chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + Chunked(framed, 20),
         false, -3, "", kCoding + "gzip", ""},
        {"a coding name is shown without control bytes",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: x\x1b[2J\r\n\r\n" + framed, false, -3, "", kCoding + "x?[2J", ""},
        {"chunked twice", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, chunked\r\n\r\n" + Chunked(framed, 20), false,
         -3, "", kCoding + "chunked", ""},
        // Incomplete replies.
        {"cut at the buffer size, delimiters and all", "HTTP/1.0 200 OK\r\n\r\n" + framed, true, -3, "", kLonger, ""},
        {"cut before the head ended", "HTTP/1.0 200 OK\r\nX: ", true, -3, "", kLonger, ""},
        {"opened, never closed", "HTTP/1.0 200 OK\r\n\r\n" + message + kOpen + text, false, -3, "", kUnclosed, "hi"},
        {"chunked, opened, never closed", kChunkedHead + Chunked(kOpen + text, 30), false, -3, "", kUnclosed, ""},
        // Replies without a payload stay what they were.
        {"only a server message", "HTTP/1.0 200 OK\r\n\r\n" + message, false, 3, "", "", "hi"},
        {"closing delimiter only", "HTTP/1.0 200 OK\r\n\r\nx" + kClose, false, 3, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ClassifiedReply r = ClassifyReply(c.received, c.cut);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.reply, c.reply);
        EXPECT_EQ(r.fault.rfind(c.fault, 0), 0u) << r.fault;
        EXPECT_EQ(r.fault.empty(), c.fault.empty()) << r.fault;
        EXPECT_EQ(r.message ? r.message->text : "", c.shown);
    }
    EXPECT_EQ(RefusedReplyLine("getprogram 7", "x"), "Ответ сервера на запрос \"getprogram 7\" отклонён: x"_w1251);
}
