// Request building and reply classification of one exchange with the service's server.
#include "net/http_message.h"

#include "platform/w1251_literal.h"

#include "net/credentials.h"

namespace orlamo::net {

using namespace cp1251::literals;

namespace {

// Builds the bytes of a request and sorts out the reply, keeping no state between calls. The
// request's body is made before its head, which has to state the body's length. A reply is judged
// in a fixed order: HTTP status first, then the server's message, then the payload, and an earlier
// step can end the work before the later ones run.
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

} // namespace

std::string Base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts keep bytes above 0x7F from being sign-extended, which would spoil the higher
        // bits of v.
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One or two bytes left over are padded with zero bits: "tv" gives 0x747600 and so "dHY=",
    // while a single byte gives two characters and "==".
    if (rest > 0) {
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
    std::string body;
    body.append("--").append(kBoundary).append(kCrLf);
    body.append("Content-Disposition: form-data; name=\"dkey\"").append(kCrLf);
    body.append(kCrLf);
    body.append(f.dkey).append(kCrLf);
    body.append("--").append(kBoundary).append("--").append(kCrLf);

    const std::string host(f.host);
    std::string text;
    text.reserve(400 + f.login.size() * 8 + body.size());
    text.append("POST http://" + host + "/").append(f.request).append(".php?id=");
    // The id is coded with the same timeSeconds that goes into the time parameter below, because
    // DecodeRequestId needs that time to undo it.
    text.append(EncodeRequestId(f.login, timeSeconds)).append("&prog=").append(f.prog);
    text.append("&time=" + std::to_string(timeSeconds) + " HTTP/1.0").append(kCrLf);
    text.append("User-Agent: Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)").append(kCrLf);
    text.append("Accept: */*").append(kCrLf);
    text.append("Host: " + host).append(kCrLf);
    text.append("Referer: http://" + host).append(kCrLf);
    text.append("Content-Type: multipart/form-data; boundary=").append(kBoundary).append(kCrLf);
    // Without a user name the proxy password is not sent either.
    if (!f.proxyUser.empty()) {
        std::string credentials(f.proxyUser);
        credentials.append(":").append(f.proxyPassword);
        text.append("Proxy-Authorization: Basic " + Base64(credentials)).append(kCrLf);
    }
    // Counts the body alone; the empty line that ends the head is not part of it.
    text.append("Content-Length: " + std::to_string(body.size())).append(kCrLf);
    text.append(kCrLf);
    text.append(body);
    return text;
}

ClassifiedReply ClassifyReply(std::string received) {
    ClassifiedReply out;
    std::string head;
    // Without an empty line the head stays empty, the status checks are skipped and all the text
    // is searched as a body.
    if (const auto end = received.find("\r\n\r\n"); end != std::string::npos) {
        head = received.substr(0, end);
        received.erase(0, end + 4);
    }
    if (!head.empty()) {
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

    const auto a = received.find(kMessageStart);
    const auto b = received.find(kMessageEnd);
    // The strict comparison refuses an empty message and marks in the wrong order, and so keeps
    // the length below from wrapping around. In "MsG>Hi<MsG" a is 0 and b is 6, which leaves 6 - 0
    // - 4 = 2 characters.
    if (a != std::string::npos && b != std::string::npos && a + kMessageStart.size() < b) {
        const std::string message = received.substr(a + kMessageStart.size(), b - a - kMessageStart.size());
        out.message = Notice{message.substr(0, message.find('\0')), std::string(kServerMessageCaption)};
        // Searches the whole message, so a notice behind a zero byte counts although it is not
        // shown. With any other message the work goes on, and a payload can come along with it.
        if (message.find(kNewVersionNotice) != std::string::npos) {
            out.result = kResultNewVersion;
            out.reply = std::move(received);
            return out;
        }
    }

    const auto close = received.rfind(kPayloadClose);
    if (close == std::string::npos) {
        out.result = kResultNoPayload;
        return out;
    }
    // The closing delimiter begins with the opening one, so it is cut off before the opening one
    // is looked for. Otherwise a reply with only a closing delimiter would seem to hold a payload.
    received.resize(close);
    const auto open = received.find(kPayloadOpen);
    if (open == std::string::npos) {
        out.result = kResultNoPayload;
        return out;
    }
    // An opening delimiter directly followed by the closing one gives an empty reply that still
    // counts as kResultPayload, so callers test the payload itself too.
    received.erase(0, open + kPayloadOpen.size());
    out.result = kResultPayload;
    out.reply = std::move(received);
    return out;
}

} // namespace orlamo::net
