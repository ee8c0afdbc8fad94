// Request reading and reply writing for the stand-in service. Nothing here trusts a length or an offset it has
// not checked against the bytes at hand.
#include "service/http_request.h"

#include "platform/cp1251.h"

#include <optional>
#include <vector>

namespace orlamo::service {

namespace {

// Both constants serve the head and the multipart body: a single CR LF ends a line, and the
// doubled one ends a block of header lines.
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";

// Builds an outcome from a status and a detail alone. Its request stays default-constructed, so
// fields already read by ParseRequest are dropped on every refusal.
ParseOutcome Fail(ParseStatus status, std::string detail) {
    ParseOutcome out;
    out.status = status;
    out.detail = std::move(detail);
    return out;
}

// Compares byte by byte after cp1251 lower-casing. The length check comes first because the loop
// indexes b by the size of a.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (cp1251::ToLower(a[i]) != cp1251::ToLower(b[i])) return false;
    }
    return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// Returns views into s, so they live no longer than its bytes. There is always at least one piece:
// an empty input gives one empty view, and "a;;b" gives "a", "" and "b". Callers must therefore
// cope with empty pieces.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    for (std::size_t pos = 0;;) {
        const std::size_t at = s.find(sep, pos);
        out.push_back(s.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos));
        if (at == std::string_view::npos) return out;
        pos = at + 1;
    }
}

// Gives -1 for a character that is no hex digit; PercentDecoded relies on this to recognise a
// broken escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes in one pass and does not look at its output again: "%2541" becomes "%41", not "A". A
// broken or cut-off escape such as "%zz" or a final "%4" is kept as written, and "+" stays a plus
// sign. The result may hold any byte, including zero.
std::string PercentDecoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Refuses an empty string. The digit cap lets a caller convert the text without overflow: 18
// digits stay below 10^18, which fits in 64 bits.
bool AllDigits(std::string_view s, std::size_t maxDigits) {
    if (s.empty() || s.size() > maxDigits) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The request line: method, target, version. False when it is not three words with an HTTP/1.x version.
bool SplitRequestLine(std::string_view line, std::string_view& method, std::string_view& target) {
    const auto words = Split(line, ' ');
    // Split keeps empty words, so two spaces in a row give four words and the line is refused.
    if (words.size() != 3 || words[0].empty() || words[1].empty()) return false;
    if (words[2] != "HTTP/1.0" && words[2] != "HTTP/1.1") return false;
    method = words[0];
    target = words[1];
    return true;
}

// The value of a "name=value" parameter among "; "-separated ones, quotes removed.
std::optional<std::string_view> Parameter(std::string_view header, std::string_view name) {
    for (std::string_view part : Split(header, ';')) {
        part = cp1251::TrimView(part);
        // The size test must come before the index: a part that is just the name has no character
        // after it. Requiring "=" right there keeps a longer name with the same beginning from
        // matching.
        if (!StartsWithNoCase(part, name) || part.size() <= name.size() || part[name.size()] != '=') continue;
        std::string_view value = part.substr(name.size() + 1);
        // At least two characters are needed, or a lone quotation mark would count as both the
        // opening and the closing one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

// The "dkey" field of a multipart/form-data body; false when the body is not well formed.
bool ReadDkey(std::string_view body, std::string_view boundary, std::string& dkey) {
    const std::string delimiter = "--" + std::string(boundary);
    // Anything before the first delimiter is skipped.
    std::size_t pos = body.find(delimiter);
    if (pos == std::string_view::npos) return false;
    for (;;) {
        pos += delimiter.size();
        if (body.substr(pos, 2) == "--") return true; // the closing delimiter
        if (body.substr(pos, 2) != kCrLf) return false;
        pos += 2;
        // The search starts two bytes back, at the CR LF that ends the delimiter line. If the
        // blank line follows at once, the match lies at pos - 2, before pos, which is how a part
        // without headers is told apart.
        const std::size_t headersEnd = body.find(kHeadEnd, pos - 2);
        if (headersEnd == std::string_view::npos) return false;
        // A part without headers ends its delimiter line with the blank line: it has no name.
        const std::string_view headers = headersEnd < pos ? std::string_view() : body.substr(pos, headersEnd - pos);
        const std::size_t contentStart = headersEnd + kHeadEnd.size();
        // The CR LF before the next delimiter belongs to the delimiter, so it is left out of the
        // content. A part with no delimiter after it is refused, not read to the end of the body.
        const std::size_t next = body.find(std::string(kCrLf) + delimiter, contentStart);
        if (next == std::string_view::npos) return false;
        for (std::string_view line : Split(headers, '\n')) {
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (!StartsWithNoCase(line, "Content-Disposition:")) continue;
            // 20 is the length of "Content-Disposition:". If several parts are named dkey, the
            // last one wins.
            if (Parameter(line.substr(20), "name") == std::optional<std::string_view>("dkey"))
                dkey.assign(body.substr(contentStart, next - contentStart));
        }
        // Moves to the "--" of the delimiter just found, where the top of the loop expects pos to
        // be.
        pos = next + kCrLf.size();
    }
}

} // namespace

// Keeps no state between calls: after Incomplete, the caller passes the longer buffer and all is
// parsed again from the start. The checks run in order: request line, head size, method, path,
// query, headers, body. The first failure decides the status. The views used here point into
// bytes, while the returned request holds its own strings.
ParseOutcome ParseRequest(std::string_view bytes, const RequestLimits& limits) {
    // A request line that can already be judged is judged at once, so a wrong client hears 400 without waiting.
    const std::size_t lineEnd = bytes.find(kCrLf);
    std::string_view method, target;
    if (lineEnd != std::string_view::npos && !SplitRequestLine(bytes.substr(0, lineEnd), method, target))
        return Fail(ParseStatus::BadRequest, "malformed request line");

    // Finding the blank line implies that a CR LF was found above, so from here on method and
    // target are set.
    const std::size_t headEnd = bytes.find(kHeadEnd);
    if (headEnd == std::string_view::npos) {
        // Without this limit a client that never sends the blank line would be waited for while
        // the buffer grows.
        if (bytes.size() > limits.maxHead) return Fail(ParseStatus::TooLarge, "head too long");
        return Fail(ParseStatus::Incomplete, {});
    }
    if (headEnd + kHeadEnd.size() > limits.maxHead) return Fail(ParseStatus::TooLarge, "head too long");
    if (method != "POST") return Fail(ParseStatus::MethodNotAllowed, "method " + std::string(method));

    // Target: absolute form (the client writes it whether or not a proxy is used) or origin form.
    std::string_view path = target;
    if (StartsWithNoCase(path, "http://")) {
        const std::size_t slash = path.find('/', 7);
        path = slash == std::string_view::npos ? std::string_view("/") : path.substr(slash);
    }
    if (path.empty() || path.front() != '/') return Fail(ParseStatus::BadRequest, "target is not a path");
    std::string_view query;
    if (const std::size_t q = path.find('?'); q != std::string_view::npos) {
        query = path.substr(q + 1);
        path = path.substr(0, q);
    }
    ParseOutcome out;
    constexpr std::string_view kPhp = ".php";
    // The length test also keeps the subtraction from wrapping on a short path. "/.php" has 5
    // characters and is refused because its kind would be empty.
    if (path.size() <= 1 + kPhp.size() || path.substr(path.size() - kPhp.size()) != kPhp)
        return Fail(ParseStatus::NotFound, "path " + std::string(path));
    // For "/sokr.php", 9 characters, this takes 9 - 1 - 4 = 4 from position 1: "sokr".
    out.request.kind = std::string(path.substr(1, path.size() - 1 - kPhp.size()));
    // Only ASCII letters, digits and "_" pass, so a kind never holds a slash or a dot; "/a/b.php"
    // is not found.
    for (char c : out.request.kind) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!word) return Fail(ParseStatus::NotFound, "path " + std::string(path));
    }

    bool haveTime = false;
    // The query is split before decoding, so an escaped "&" or "=" stays part of its value.
    for (std::string_view pair : Split(query, '&')) {
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view name = pair.substr(0, eq);
        std::string value = PercentDecoded(pair.substr(eq + 1));
        // For id and prog the first non-empty value counts. For time the first one counts even if
        // empty, hence the flag: "time=&time=5" ends in a 400.
        if (name == "id" && out.request.id.empty())
            out.request.id = std::move(value);
        else if (name == "prog" && out.request.prog.empty())
            out.request.prog = std::move(value);
        else if (name == "time" && !haveTime) {
            out.request.time = std::move(value);
            haveTime = true;
        }
    }
    if (!AllDigits(out.request.time, 18)) return Fail(ParseStatus::BadRequest, "time missing or not a number");

    // Headers.
    std::optional<std::size_t> contentLength;
    std::string_view contentType;
    // No header lines at all: the request line's own CR LF starts the blank line.
    const std::string_view head = headEnd == lineEnd
                                      ? std::string_view()
                                      : bytes.substr(lineEnd + kCrLf.size(), headEnd - lineEnd - kCrLf.size());
    // An empty head still yields one empty piece, which the test for an empty line skips.
    for (std::string_view line : Split(head, '\n')) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return Fail(ParseStatus::BadRequest, "header without a colon");
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = cp1251::TrimView(line.substr(colon + 1));
        if (EqualsNoCase(name, "Content-Length")) {
            if (!AllDigits(value, 18)) return Fail(ParseStatus::BadRequest, "Content-Length not a number");
            // AllDigits has just limited the value to 18 digits, so stoull cannot throw.
            const std::size_t n = std::stoull(std::string(value));
            // A repeated length is accepted if it is the same number; two different ones would
            // leave the end of the body ambiguous.
            if (contentLength && *contentLength != n) return Fail(ParseStatus::BadRequest, "two Content-Lengths");
            contentLength = n;
        } else if (EqualsNoCase(name, "Content-Type")) {
            contentType = value;
        }
    }
    const std::size_t length = contentLength.value_or(0);
    // Tested before waiting for the body, so an oversized one is refused on its announced length
    // alone.
    if (length > limits.maxBody) return Fail(ParseStatus::TooLarge, "body of " + std::to_string(length) + " bytes");
    const std::size_t bodyStart = headEnd + kHeadEnd.size();
    // The blank line was found within bytes, so bodyStart is at most bytes.size() and the
    // subtraction cannot wrap.
    if (bytes.size() - bodyStart < length) {
        ParseOutcome wait = Fail(ParseStatus::Incomplete, {});
        // The total from the start of the request, not the remainder: a head of 100 bytes and a
        // length of 50 give 150.
        wait.needed = bodyStart + length;
        return wait;
    }
    // Bytes beyond the announced length are ignored.
    const std::string_view body = bytes.substr(bodyStart, length);

    // Without a body the Content-Type is not examined and dkey is left untouched.
    if (!body.empty()) {
        const auto boundary = Parameter(contentType, "boundary");
        if (!StartsWithNoCase(contentType, "multipart/form-data") || !boundary || boundary->empty())
            return Fail(ParseStatus::BadRequest, "body is not multipart/form-data");
        if (!ReadDkey(body, *boundary, out.request.dkey))
            return Fail(ParseStatus::BadRequest, "malformed multipart body");
    }
    out.status = ParseStatus::Complete;
    return out;
}

const char* ReasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    default:
        return "Internal Server Error";
    }
}

int StatusOf(ParseStatus status) {
    switch (status) {
    case ParseStatus::Complete:
        return 200;
    case ParseStatus::Incomplete:
        return 408;
    case ParseStatus::BadRequest:
        return 400;
    case ParseStatus::NotFound:
        return 404;
    case ParseStatus::MethodNotAllowed:
        return 405;
    case ParseStatus::TooLarge:
        return 413;
    }
    // Reached only by a value outside the enumeration. With no default in the switch, a compiler
    // can warn when a new status has no case.
    return 500;
}

std::string HttpResponse(int status, std::string_view body) {
    std::string out = "HTTP/1.0 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n";
    out += "Server: orlamo-service\r\n";
    out += status == 200 ? "Content-Type: application/octet-stream\r\n" : "Content-Type: text/plain\r\n";
    // Counts the bytes of body, which is appended unchanged, zero bytes included.
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out.append(body);
    return out;
}

} // namespace orlamo::service
