// The window-free core of one exchange: the request bytes a TConnectHTTP sends, and what its reply means
// (result code, payload, the message to show). Pure functions on Windows-1251 byte strings, no sockets.
#pragma once

#include "platform/w1251_literal.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orlamo::net {

using namespace cp1251::literals;

inline constexpr std::string_view kBoundary = "1BEF0A57BE110FD467A";
inline constexpr std::string_view kPayloadOpen = "--8cb7270f85850c4798e6d36488b9c0ac"; // 34 characters
inline constexpr std::string_view kPayloadClose = "--8cb7270f85850c4798e6d36488b9c0ac--";
inline constexpr std::string_view kMessageStart = "MsG>";
inline constexpr std::string_view kMessageEnd = "<MsG";
inline constexpr std::string_view kNewVersionNotice = "Вышла новая версия"_w1251;
inline constexpr int kDefaultPort = 80;

// The request kinds; each names its script on the server ("/" + kind + ".php").
inline constexpr std::string_view kRequestLogin = "login";           // the key list out, announcements back
inline constexpr std::string_view kRequestRules = "sokr";            // the default abbreviation rules
inline constexpr std::string_view kRequestProgramme = "getprogram";  // one programme's content
inline constexpr std::string_view kRequestNewVersion = "newversion"; // one section of a new version
inline constexpr std::string_view kRequestKinds[] = {kRequestLogin, kRequestRules, kRequestProgramme,
                                                     kRequestNewVersion};
// A request as the status log names it: the kind, and for a programme its key ("getprogram 101").
std::string RequestLabel(std::string_view request, std::string_view dkey);
// The most bytes one exchange reads, head included; a longer reply is cut there.
inline constexpr std::size_t kReceiveBufferSize = 20'480'000;

// Result codes of an exchange.
inline constexpr int kResultPayload = 1;
inline constexpr int kResultNewVersion = 2;
inline constexpr int kResultNoPayload = 3;
inline constexpr int kResultNetworkFailure = -1;
inline constexpr int kResultHttpFailure = -2;
// The reply came but cannot be taken: longer than kReceiveBufferSize, its chunked transfer broken or cut, a
// transfer coding we cannot undo, or a payload opened and never closed. Nothing of it is handed on; a status line
// names the request and what was wrong.
inline constexpr int kResultBrokenReply = -3;

// What a request carries besides the time. ProxyUser empty: no authorisation header.
struct RequestFields {
    std::string_view host; // as written, ":port" included
    std::string_view request;
    std::string_view prog;
    std::string_view proxyUser;
    std::string_view proxyPassword;
    std::string_view login;
    std::string_view dkey;
};

// The whole request: POST line in absolute form with id, prog and time, the fixed head lines, the optional
// Proxy-Authorization, Content-Length, an empty line and the one-field multipart body (97 + dkey bytes).
std::string BuildRequestText(const RequestFields& fields, std::int64_t timeSeconds);

// Standard alphabet, "=" padding, no line breaks.
std::string Base64(std::string_view bytes);

struct Notice {
    std::string text;
    std::string caption;
};

struct ClassifiedReply {
    int result = kResultNoPayload;
    std::string reply;             // payload (1), whole body (2, -2) or empty (3, -3)
    std::optional<Notice> message; // what to show the user, at most one
    std::string fault;             // -3: what was wrong with the reply, for the status line
};

// Steps after a non-empty receive: split the head at the first CR LF CR LF, check it for " 407 " then " 200 OK"
// (a failure keeps the body as it came); a reply cut at kReceiveBufferSize (`cut`: the server had sent more) is
// broken; a head that declares chunked transfer has its body decoded first (any other transfer coding, or a chunk
// stream that is malformed or ends early, is broken). Then, on the body: find the server's message (shown up to its
// first zero byte; a new-version notice returns 2 uncut), then cut the payload from the first opening delimiter to
// the last closing delimiter; an opening delimiter with no closing one is broken.
ClassifiedReply ClassifyReply(std::string received, bool cut = false);

// The chunked transfer coding undone: the chunks' data joined, chunk extensions and trailer fields dropped, bytes
// after the last chunk's trailer ignored. nullopt, with `fault` set, when the stream is malformed or ends early.
std::optional<std::string> DecodeChunked(std::string_view body, std::string& fault);

// The status line of a reply refused: "Ответ сервера на запрос "<request>" отклонён: <why>".
std::string RefusedReplyLine(std::string_view request, std::string_view why);

} // namespace orlamo::net
