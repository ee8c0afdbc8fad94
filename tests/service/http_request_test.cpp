// Reading requests: what the client sends, what a proxy may change, and what a wrong or hostile client sends.
#include "net/http_message.h"
#include "service/http_request.h"

#include <gtest/gtest.h>

namespace orlamo::service {
namespace {

// Builds the request with the client's own builder, so the reading tests start from the bytes a
// real client would send. The fixed time 1709539237 ends up in the query, where
// ReadsWhatTheClientSends expects it back as text.
std::string ClientRequest(std::string_view kind, std::string_view dkey) {
    net::RequestFields f;
    f.host = "tv1.example:8080";
    f.request = kind;
    f.prog = "20";
    f.login = "1a1b2c0d7e"; // five login digits interleaved with "abcde"
    f.dkey = dkey;
    return net::BuildRequestText(f, 1709539237);
}

// Wraps a body in a request whose Content-Length is worked out from body.size(), so the two agree.
// The boundary is fixed, so a body must use "--XyZ". Lines in extraHead must bring their own line
// ends; a Content-Length given there becomes the first of two.
std::string Post(std::string_view target, std::string_view body, std::string_view extraHead = {}) {
    return "POST " + std::string(target) + " HTTP/1.0\r\n" + std::string(extraHead) +
           "Content-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + std::string(body);
}

// The smallest useful body: one dkey part holding "17,25", then the closing delimiter with its two
// extra dashes.
const std::string kBody = "--XyZ\r\nContent-Disposition: form-data; name=\"dkey\"\r\n\r\n17,25\r\n--XyZ--\r\n";

TEST(HttpRequest, ReadsWhatTheClientSends) {
    const std::string dkey = "1709000000,1709000600\r\n\xFF--"; // line ends, high bytes and dashes pass
    const ParseOutcome out = ParseRequest(ClientRequest("getprogram", dkey));
    // ASSERT rather than EXPECT: the request fields are worth comparing only after a complete
    // read.
    ASSERT_EQ(out.status, ParseStatus::Complete) << out.detail;
    EXPECT_EQ(out.request.kind, "getprogram");
    EXPECT_EQ(out.request.prog, "20");
    EXPECT_EQ(out.request.time, "1709539237");
    // The builder derives the id from the login and the time, so here it only has to be present.
    // The exact decoding of an id is checked at the end of Refusals.
    EXPECT_FALSE(out.request.id.empty());
    EXPECT_EQ(out.request.dkey, dkey);

    // An empty dkey is still a complete request: a client with an empty store has no keys to name.
    const ParseOutcome empty = ParseRequest(ClientRequest("sokr", ""));
    ASSERT_EQ(empty.status, ParseStatus::Complete);
    EXPECT_EQ(empty.request.dkey, "");
}

// Found while writing service_request_fuzz (its check that a request read in full stays so as more bytes arrive
// fails on it): with no header line, the bytes after the blank line were read as headers.
TEST(HttpRequest, ARequestWithoutHeadersHasNoBodyAndWhatFollowsIsNoHeader) {
    // The first line end closes the request line and the second is the blank line, so the head is
    // over at once. With no Content-Length the body has length zero and nothing more is awaited.
    const std::string bare = "POST /sokr.php?time=1709539237 HTTP/1.0\r\n\r\n";
    ASSERT_EQ(ParseRequest(bare).status, ParseStatus::Complete);
    // The tails are plain junk, a full header block and a lone header line. If the second were
    // taken as headers, the reader would wait for five body bytes and report Incomplete.
    for (const std::string& after :
         {std::string("junk"), std::string("Content-Length: 5\r\n\r\n"), std::string("Content-Type: text/plain\r\n")}) {
        SCOPED_TRACE(after);
        const ParseOutcome out = ParseRequest(bare + after);
        ASSERT_EQ(out.status, ParseStatus::Complete) << out.detail;
        EXPECT_EQ(out.request.kind, "sokr");
        EXPECT_EQ(out.request.dkey, "");
    }
}

// Found while writing service_request_fuzz: a part without headers had its content read as its headers, so a
// nameless part could pass for the dkey field.
TEST(HttpRequest, APartWithoutHeadersIsNotTheDkeyField) {
    // The blank line directly after the first delimiter ends that part's headers before any are
    // given, so the Content-Disposition line below it is content. The second part is named
    // "other", which leaves no dkey at all: the request is complete with an empty field.
    const ParseOutcome out = ParseRequest(
        Post("/login.php?time=1", "--XyZ\r\n\r\nContent-Disposition: form-data; name=\"dkey\"\r\n\r\nforged\r\n"
                                  "--XyZ\r\nContent-Disposition: form-data; name=\"other\"\r\n\r\nx\r\n--XyZ--\r\n"));
    ASSERT_EQ(out.status, ParseStatus::Complete) << out.detail;
    EXPECT_EQ(out.request.dkey, "");
    // A nameless part before the real field does not hide it.
    const ParseOutcome both = ParseRequest(Post("/login.php?time=1", "--XyZ\r\n\r\nnameless\r\n" + kBody));
    ASSERT_EQ(both.status, ParseStatus::Complete) << both.detail;
    EXPECT_EQ(both.request.dkey, "17,25");
}

TEST(HttpRequest, WaitsForTheWholeRequest) {
    // The long dkey puts most of the bytes in the body, so cuts fall clearly before, at and after
    // the end of the head.
    const std::string whole = ClientRequest("login", std::string(5000, '7'));
    // The multipart body has a blank line of its own, but find returns the first one, which ends
    // the head. Adding 4 steps over it to the first body byte.
    const std::size_t headEnd = whole.find("\r\n\r\n") + 4;
    // At headEnd - 1 the blank line still lacks its last byte, so the head is not finished; at
    // headEnd it is, with the body yet to come.
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, headEnd - 1, headEnd, whole.size() - 1}) {
        const ParseOutcome out = ParseRequest(std::string_view(whole).substr(0, cut));
        EXPECT_EQ(out.status, ParseStatus::Incomplete) << cut;
        // Once the head is whole, its Content-Length gives the full size, head and body together.
        // Before that no total can be known, so needed is not checked.
        if (cut >= headEnd) {
            EXPECT_EQ(out.needed, whole.size()) << cut;
        }
    }
}

TEST(HttpRequest, Refusals) {
    // The limits are low enough to exceed with short inputs, yet leave room for the ordinary
    // cases. The long head has 600 letters against 512 and no blank line, so it must be refused
    // without waiting for its end. The long body is refused on its declared length alone, as none
    // of it is sent.
    RequestLimits small;
    small.maxHead = 512;
    small.maxBody = 1000;
    // The garbage line is built with an explicit length of 13 because it holds a zero byte, at
    // which a plain literal would be cut off.
    struct Case {
        const char* name;
        std::string bytes;
        ParseStatus status;
        std::string dkey; // for Complete
    } cases[] = {
        {"origin form, percent escapes", Post("/login.php?id=1%7C2%7C&prog=20&time=5", kBody), ParseStatus::Complete,
         "17,25"},
        {"no body at all", "POST /sokr.php?time=5 HTTP/1.1\r\nHost: x\r\n\r\n", ParseStatus::Complete, ""},
        {"other parts around dkey",
         Post("/login.php?time=5", "--XyZ\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\nq\r\n--XyZ\r\n"
                                   "Content-Disposition: form-data; name=\"dkey\"\r\n\r\n9\r\n--XyZ--\r\n"),
         ParseStatus::Complete, "9"},
        {"garbage line", std::string("\x16\x03\x01\x02\x00 hello\r\n", 13), ParseStatus::BadRequest, ""},
        {"HTTP/2 line", "POST /login.php?time=5 HTTP/2\r\n\r\n", ParseStatus::BadRequest, ""},
        {"GET", "GET /login.php?time=5 HTTP/1.0\r\n\r\n", ParseStatus::MethodNotAllowed, ""},
        {"no .php", Post("/login?time=5", kBody), ParseStatus::NotFound, ""},
        {"path escapes", Post("http://h/../etc/passwd.php?time=5", kBody), ParseStatus::NotFound, ""},
        {"time missing", Post("/login.php?id=1|", kBody), ParseStatus::BadRequest, ""},
        {"time not a number", Post("/login.php?time=-5", kBody), ParseStatus::BadRequest, ""},
        {"Content-Length not a number", "POST /login.php?time=5 HTTP/1.0\r\nContent-Length: -1\r\n\r\n",
         ParseStatus::BadRequest, ""},
        {"two Content-Lengths", Post("/login.php?time=5", kBody, "Content-Length: 3\r\n"), ParseStatus::BadRequest, ""},
        {"header without colon", Post("/login.php?time=5", kBody, "Junk\r\n"), ParseStatus::BadRequest, ""},
        {"body not multipart",
         "POST /login.php?time=5 HTTP/1.0\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nhi",
         ParseStatus::BadRequest, ""},
        {"multipart without its end",
         Post("/login.php?time=5", "--XyZ\r\nContent-Disposition: form-data; "
                                   "name=\"dkey\"\r\n\r\n17"),
         ParseStatus::BadRequest, ""},
        {"head over the limit", "POST /login.php?time=5 HTTP/1.0\r\nX: " + std::string(600, 'a'), ParseStatus::TooLarge,
         ""},
        {"body over the limit", "POST /login.php?time=5 HTTP/1.0\r\nContent-Length: 99999999999\r\n\r\n",
         ParseStatus::TooLarge, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParseOutcome out = ParseRequest(c.bytes, small);
        EXPECT_EQ(out.status, c.status) << out.detail;
        if (c.status == ParseStatus::Complete) {
            EXPECT_EQ(out.request.dkey, c.dkey);
        }
    }
    // Each %7C in the query stands for '|', so "1%7C2%7C" must arrive as "1|2|".
    EXPECT_EQ(ParseRequest(Post("/login.php?id=1%7C2%7C&time=5", kBody)).request.id, "1|2|");
}

} // namespace
} // namespace orlamo::service
