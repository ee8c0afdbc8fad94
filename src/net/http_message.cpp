// Request building and reply classification of one exchange with the service's server.
#include "net/http_message.h"

#include "platform/w1251_literal.h"

#include "net/credentials.h"

#include <vector>

namespace orlamo::net {

using namespace cp1251::literals;

namespace {

constexpr std::string_view kCrLf = "\r\n";
// "Ваш прокси требует ввести имя пользователя и пароль (откройте меню [Настройки] пункт [Регистрация])."
constexpr std::string_view kProxyAuthMessage =
    "Ваш прокси требует ввести имя пользователя и пароль (откройте меню [Настройки] пункт [Регистрация])."_w1251;
// "Авторизация прокси-сервера"
constexpr std::string_view kProxyAuthCaption = "Авторизация прокси-сервера"_w1251;
// "Ошибка получения данных."
constexpr std::string_view kHttpErrorMessage = "Ошибка получения данных."_w1251;
constexpr std::string_view kHttpErrorCaption = "Ошибка"_w1251;
constexpr std::string_view kServerMessageCaption = "Сообщение"_w1251;

// What was wrong with a reply that is refused.
constexpr std::string_view kCutFault = "ответ длиннее "_w1251;
constexpr std::string_view kCutFaultEnd = " байт, его конец не прочитан"_w1251;
constexpr std::string_view kUnclosedFault = "данные не закрыты разделителем, ответ оборван"_w1251;
constexpr std::string_view kChunkedMalformedFault = "поблочная передача (chunked) нарушена"_w1251;
constexpr std::string_view kChunkedCutFault = "поблочная передача (chunked) оборвана"_w1251;
constexpr std::string_view kCodingFault = "неизвестное кодирование передачи: "_w1251;
constexpr std::size_t kCodingShown = 40; // a server's coding name is shown up to this many bytes

char Lower(char c) {
    // Only ASCII letters change, whatever the locale. Windows-1251 Cyrillic bytes pass through as
    // they are.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Without leading and trailing blanks and tabs.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The transfer codings the head declares, in order, from every Transfer-Encoding field (names compared without
// regard to case). The status line and lines without a colon are no fields.
std::vector<std::string_view> TransferCodings(std::string_view head) {
    // The views point into the caller's head, which must outlive the returned list.
    std::vector<std::string_view> codings;
    // Starting from the first line feed is what skips the status line. A head of one line gives no
    // codings.
    std::size_t at = head.find('\n');
    while (at != std::string_view::npos) {
        const std::size_t start = at + 1;
        // Moved on before the continue below, so a skipped line still advances the loop. The last
        // line has no line feed, because ClassifyReply cuts the head before it; npos then ends the
        // loop after that line is read.
        at = head.find('\n', start);
        std::string_view line = head.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !SameWord(TrimBlanks(line.substr(0, colon)), "Transfer-Encoding"))
            continue;
        std::string_view list = line.substr(colon + 1);
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            // Without a comma the count is npos and the rest of the list is taken. "identity,
            // chunked" gives two codings, and empty items such as in ", chunked" are dropped.
            const std::string_view coding = TrimBlanks(list.substr(0, comma));
            if (!coding.empty()) codings.push_back(coding);
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        }
    }
    return codings;
}

// The body with its transfer codings undone: chunked (the last coding, once) is decoded, "identity" is none;
// anything else cannot be undone. nullopt with `fault` set when the body cannot be taken.
std::optional<std::string> UndoTransferCodings(std::string_view head, std::string body, std::string& fault) {
    bool chunked = false;
    for (const std::string_view coding : TransferCodings(head)) {
        if (SameWord(coding, "identity")) continue;
        // A second "chunked" falls through to the fault below, as the body is decoded only once.
        if (SameWord(coding, "chunked") && !chunked) {
            chunked = true;
            continue;
        }
        std::string shown(coding.substr(0, kCodingShown));
        for (char& c : shown) // the server's bytes, never a terminal's control sequence
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
        fault = std::string(kCodingFault) + shown;
        return std::nullopt;
    }
    // With no coding, or only "identity", the body is handed back unchanged and fault stays
    // untouched.
    if (!chunked) return body;
    return DecodeChunked(body, fault);
}

// A chunk-size line's hexadecimal size, then optional blanks and chunk extensions (";..."); nullopt when it is
// none. Sizes of more than 15 digits are refused.
std::optional<std::size_t> ChunkSize(std::string_view line) {
    std::size_t size = 0, digits = 0;
    for (; digits < line.size(); ++digits) {
        const char c = Lower(line[digits]);
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0) break;
        // Reached at a sixteenth hexadecimal digit, leading zeros included. Fifteen digits are at
        // most 60 bits, so with a 64-bit size_t neither this size nor the *size + 2 in
        // DecodeChunked can overflow.
        if (digits == 15) return std::nullopt;
        // "1A" gives 1 * 16 + 10 = 26.
        size = size * 16 + static_cast<std::size_t>(v);
    }
    if (digits == 0) return std::nullopt;
    const std::string_view rest = TrimBlanks(line.substr(digits));
    // "5;name=x" and "5 " both give 5, while "5 x" is refused.
    if (!rest.empty() && rest.front() != ';') return std::nullopt;
    // The whole line is checked, extensions included. The caller splits at CR LF, so a lone CR or
    // LF can still be inside the line and is refused here.
    for (const char c : line)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) return std::nullopt;
    return size;
}

} // namespace

std::optional<std::string> DecodeChunked(std::string_view body, std::string& fault) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
        // Traced on "4\r\nWiki\r\n0\r\n\r\n": the size line ends at 1, the data starts at 3, the
        // next size line at 9, and the trailer at 12 is empty, so the result is "Wiki".
        const std::size_t eol = body.find("\r\n", at);
        if (eol == std::string_view::npos) {
            fault = kChunkedCutFault;
            return std::nullopt;
        }
        const auto size = ChunkSize(body.substr(at, eol - at));
        if (!size) {
            fault = kChunkedMalformedFault;
            return std::nullopt;
        }
        at = eol + 2;
        // The zero chunk has no data and no CR LF of its own after its size line, so the trailer
        // is read from here.
        if (*size == 0) break;
        // The 2 is the CR LF that closes the data. at never passes the end of the body, so the
        // subtraction cannot wrap. Testing the length first tells a stream that ended early from
        // one with wrong bytes after the data.
        if (body.size() - at < *size + 2) {
            fault = kChunkedCutFault;
            return std::nullopt;
        }
        if (body.substr(at + *size, 2) != "\r\n") {
            fault = kChunkedMalformedFault;
            return std::nullopt;
        }
        out.append(body.substr(at, *size));
        at += *size + 2;
    }
    // The trailer: field lines up to an empty line.
    for (;;) {
        const std::size_t eol = body.find("\r\n", at);
        if (eol == std::string_view::npos) {
            fault = kChunkedCutFault;
            return std::nullopt;
        }
        const std::string_view field = body.substr(at, eol - at);
        at = eol + 2;
        // The only successful way out: a stream that stops after "0\r\n" without the empty line
        // counts as cut, even though all its data has arrived.
        if (field.empty()) return out;
        if (field.find(':') == std::string_view::npos || field.find('\n') != std::string_view::npos) {
            fault = kChunkedMalformedFault;
            return std::nullopt;
        }
    }
}

std::string RequestLabel(std::string_view request, std::string_view dkey) {
    std::string label(request);
    // Only a programme's dkey is short enough to show; for a login it is the whole comma-separated
    // key list.
    if (request == kRequestProgramme) label.append(" ").append(dkey);
    return label;
}

std::string RefusedReplyLine(std::string_view request, std::string_view why) {
    return std::string("Ответ сервера на запрос \""_w1251) + std::string(request) + std::string("\" отклонён: "_w1251) +
           std::string(why);
}

std::string Base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups of three: 4 bytes need 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts keep bytes from 0x80 up from being sign-extended over the other bytes of the
        // group. "Man" gives "TWFu".
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The missing bytes count as zero bits: "M" gives "TQ==" and "Ma" gives "TWE=".
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::string BuildRequestText(const RequestFields& f, std::int64_t timeSeconds) {
    // Built before the head, because Content-Length needs its final size.
    std::string body;
    body.append("--").append(kBoundary).append(kCrLf);
    body.append("Content-Disposition: form-data; name=\"dkey\"").append(kCrLf);
    body.append(kCrLf);
    body.append(f.dkey).append(kCrLf);
    body.append("--").append(kBoundary).append("--").append(kCrLf);

    const std::string host(f.host);
    std::string text;
    // Eight characters for each credential byte are enough: with T from 0 to 99 the longest item
    // EncodeRequestId writes is "-1664|", for -128 at T = 0.
    text.reserve(400 + f.login.size() * 8 + body.size());
    text.append("POST http://" + host + "/").append(f.request).append(".php?id=");
    // The id and the time parameter must come from the same timeSeconds, since DecodeRequestId
    // subtracts the T of the time it is given.
    text.append(EncodeRequestId(f.login, timeSeconds)).append("&prog=").append(f.prog);
    text.append("&time=" + std::to_string(timeSeconds) + " HTTP/1.0").append(kCrLf);
    text.append("User-Agent: Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)").append(kCrLf);
    text.append("Accept: */*").append(kCrLf);
    text.append("Host: " + host).append(kCrLf);
    text.append("Referer: http://" + host).append(kCrLf);
    text.append("Content-Type: multipart/form-data; boundary=").append(kBoundary).append(kCrLf);
    if (!f.proxyUser.empty()) {
        std::string credentials(f.proxyUser);
        credentials.append(":").append(f.proxyPassword);
        text.append("Proxy-Authorization: Basic " + Base64(credentials)).append(kCrLf);
    }
    // Counts the multipart body alone, without the head or the empty line that follows.
    text.append("Content-Length: " + std::to_string(body.size())).append(kCrLf);
    text.append(kCrLf);
    text.append(body);
    return text;
}

ClassifiedReply ClassifyReply(std::string received, bool cut) {
    ClassifiedReply out;
    std::string head;
    // Without an empty line the head stays empty: both status checks are skipped, no transfer
    // coding is found, and everything received is treated as the body.
    if (const auto end = received.find("\r\n\r\n"); end != std::string::npos) {
        head = received.substr(0, end);
        received.erase(0, end + 4);
    }
    if (!head.empty()) {
        // Tested before " 200 OK", which a 407 reply would fail as well and then show the general
        // error instead of the proxy advice.
        if (head.find(" 407 ") != std::string::npos) {
            out.result = kResultHttpFailure;
            out.reply = std::move(received);
            out.message = Notice{std::string(kProxyAuthMessage), std::string(kProxyAuthCaption)};
            return out;
        }
        if (head.find(" 200 OK") == std::string::npos) {
            out.result = kResultHttpFailure;
            out.reply = std::move(received);
            out.message = Notice{std::string(kHttpErrorMessage), std::string(kHttpErrorCaption)};
            return out;
        }
    }
    // Leaves out.reply empty, as no path sets it before calling this. A server message already
    // found stays in out, so an unclosed payload can still come with a notice to show.
    const auto broken = [&out](std::string fault) {
        out.result = kResultBrokenReply;
        out.fault = std::move(fault);
        return out;
    };
    // Placed after the status checks, so an HTTP error keeps its own message even when cut, and
    // before decoding, so the fault names the size limit and not a broken chunk stream.
    if (cut) return broken(std::string(kCutFault) + std::to_string(kReceiveBufferSize) + std::string(kCutFaultEnd));
    std::string fault;
    auto body = UndoTransferCodings(head, std::move(received), fault);
    if (!body) return broken(std::move(fault));
    received = std::move(*body);

    const auto a = received.find(kMessageStart);
    const auto b = received.find(kMessageEnd);
    // The message must not be empty and its end must follow its start; otherwise the markers are
    // ignored. In "MsG>Hello<MsG" a is 0 and b is 9, giving 9 - 0 - 4 = 5 characters.
    if (a != std::string::npos && b != std::string::npos && a + kMessageStart.size() < b) {
        const std::string message = received.substr(a + kMessageStart.size(), b - a - kMessageStart.size());
        out.message = Notice{message.substr(0, message.find('\0')), std::string(kServerMessageCaption)};
        // Searches the whole message, also past a zero byte where the shown text stops.
        if (message.find(kNewVersionNotice) != std::string::npos) {
            out.result = kResultNewVersion;
            out.reply = std::move(received);
            return out;
        }
    }

    // The last closing delimiter counts, so an earlier one inside the payload stays part of it.
    const auto close = received.rfind(kPayloadClose);
    if (close == std::string::npos) {
        // A payload that was opened and never closed came incomplete; no delimiters at all is a reply without one.
        if (received.find(kPayloadOpen) != std::string::npos) return broken(std::string(kUnclosedFault));
        out.result = kResultNoPayload;
        return out;
    }
    // The closing delimiter begins with the full text of the opening one. Cutting it off first
    // keeps the search below from taking it for an opening, so a reply with only a closing
    // delimiter has no payload.
    received.resize(close);
    const auto open = received.find(kPayloadOpen);
    if (open == std::string::npos) {
        out.result = kResultNoPayload;
        return out;
    }
    received.erase(0, open + kPayloadOpen.size());
    // An opening delimiter directly followed by the closing one also ends here, with an empty
    // reply. Callers therefore test the payload for emptiness as well as the result.
    out.result = kResultPayload;
    out.reply = std::move(received);
    return out;
}

} // namespace orlamo::net
