// The HTTP side of the stand-in service: reading one request (request line, query parameters id/prog/time, the
// multipart field "dkey") from the bytes received so far, and writing HTTP/1.0 replies.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orlamo::service {

struct RequestLimits {
    std::size_t maxHead = 64 * 1024;       // request line and headers, the blank line included
    std::size_t maxBody = 4 * 1024 * 1024; // Content-Length; the login's key list is the longest body
};

struct ServiceRequest {
    std::string kind; // "login" for "/login.php"
    std::string id;   // query parameters as sent (percent escapes decoded)
    std::string prog;
    std::string time;
    std::string dkey; // the multipart form field "dkey", empty when the body has none
};

enum class ParseStatus {
    Incomplete,       // more bytes are needed
    Complete,         // `request` holds the request
    BadRequest,       // 400: not an HTTP request of this protocol
    NotFound,         // 404: a path other than "/" + kind + ".php"
    MethodNotAllowed, // 405: anything but POST
    TooLarge,         // 413: head or body over the limits
};

struct ParseOutcome {
    ParseStatus status = ParseStatus::Incomplete;
    ServiceRequest request;
    std::string detail;     // what was wrong, for the log
    std::size_t needed = 0; // Incomplete with the head read: the whole request's length in bytes
};

// Reads the request from `bytes` (everything received so far). The request line takes the absolute form
// "POST http://host/kind.php?..." or the origin form "POST /kind.php?..."; the body is read up to Content-Length
// (no Content-Length: no body). Any kind of word characters is accepted here; the service decides which it knows.
ParseOutcome ParseRequest(std::string_view bytes, const RequestLimits& limits = {});

// "HTTP/1.0 <status> <reason>" with Content-Type, Content-Length and "Connection: close", then the body.
std::string HttpResponse(int status, std::string_view body);
// The status an outcome other than Complete answers with (400, 404, 405, 413; 408 for Incomplete at time-out).
int StatusOf(ParseStatus status);
const char* ReasonPhrase(int status);

} // namespace orlamo::service
