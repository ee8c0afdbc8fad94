// Account check and the four request kinds of the stand-in service.
#include "service/service.h"

#include "net/credentials.h"
#include "net/http_message.h"
#include "platform/cp1251.h"
#include "service/default_rules.h"
#include "store/programme_types.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace orlamo::service {

namespace {

// Accepts digits only, with blanks around them trimmed. Signs are refused up front because
// from_chars would take a minus, so a result is never negative. "12a" fails since parsing stops
// before the end, and a number too large for 64 bits fails through `ec`.
std::optional<std::int64_t> WholeNumber(std::string_view s) {
    s = cp1251::TrimView(s);
    std::int64_t v = 0;
    if (s.empty() || s.front() == '-' || s.front() == '+') return std::nullopt;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// The keys a login request lists; words that are not keys name nothing the service has and are passed over.
std::set<std::int64_t> ClientKeys(std::string_view dkey) {
    std::set<std::int64_t> keys;
    // Moving past the comma each time makes pos exceed the size after the last piece, which ends
    // the loop. "5,,x,7" gives 5 and 7, and an empty field gives an empty set.
    for (std::size_t pos = 0; pos <= dkey.size();) {
        std::size_t comma = dkey.find(',', pos);
        if (comma == std::string_view::npos) comma = dkey.size();
        if (auto key = WholeNumber(dkey.substr(pos, comma - pos))) keys.insert(*key);
        pos = comma + 1;
    }
    return keys;
}

// Bytes up to 0x20 count as blanks, which includes tab and the CR of a CR LF line end. The cast to
// unsigned char keeps bytes from 0x80 up from comparing as negative and being taken for blanks.
// The views point into the text behind `line` and must not outlive it.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && static_cast<unsigned char>(line[pos]) <= 0x20)
            ++pos;
        const std::size_t start = pos;
        while (pos < line.size() && static_cast<unsigned char>(line[pos]) > 0x20)
            ++pos;
        if (pos > start) out.push_back(line.substr(start, pos - start));
    }
    return out;
}

} // namespace

std::vector<Account> DemoAccounts() {
    return {{"tv1234", "tvdemo", 0}, {"tv0500", "televizor", 2}};
}

std::vector<Account> ParseAccounts(std::string_view text) {
    std::vector<Account> out;
    int lineNo = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Blank lines and comments are counted too, so the number in an error matches the line in
        // the text.
        ++lineNo;
        const auto words = Words(line);
        if (words.empty() || words[0].front() == '#') continue;
        if (words.size() < 2 || words.size() > 3 || !net::LoginNumber(words[0]))
            throw std::runtime_error("accounts line " + std::to_string(lineNo) +
                                     ": expected \"tvNNNN password [shift]\"");
        Account a{std::string(words[0]), std::string(words[1]), 0};
        if (words.size() == 3) {
            int shift = 0;
            // from_chars takes a minus but no plus, so "-3" is valid and "+3" is refused.
            auto [p, ec] = std::from_chars(words[2].data(), words[2].data() + words[2].size(), shift);
            if (ec != std::errc() || p != words[2].data() + words[2].size() || shift < -23 || shift > 23)
                throw std::runtime_error("accounts line " + std::to_string(lineNo) + ": shift is not -23 ... 23");
            a.shiftHours = shift;
        }
        out.push_back(std::move(a));
    }
    return out;
}

// An empty message means no message, but an empty payload differs from an absent one: it still
// gets its opening and closing marks. With neither, the body is empty.
std::string FrameBody(std::string_view message, const std::optional<std::string>& payload) {
    std::string out;
    if (!message.empty()) {
        out += net::kMessageStart;
        out += message;
        out += net::kMessageEnd;
        out += "\r\n";
    }
    if (payload) {
        out.reserve(out.size() + payload->size() + net::kPayloadOpen.size() + net::kPayloadClose.size() + 2);
        out += net::kPayloadOpen;
        out += *payload;
        out += net::kPayloadClose;
        out += "\r\n";
    }
    return out;
}

Service::Service(ServiceConfig config) : config_(std::move(config)) {}

// The time sent with the request is an input for decoding its id, so both must be present. The
// result is compared with the credential built from each account in turn. The pointer leads into
// config_.accounts, so it must not outlive the service.
const Account* Service::Subscriber(const ServiceRequest& request) const {
    const auto time = WholeNumber(request.time);
    if (!time || request.id.empty()) return nullptr;
    const auto credential = net::DecodeRequestId(request.id, *time);
    if (!credential) return nullptr;
    for (const Account& a : config_.accounts) {
        const auto number = net::LoginNumber(a.login);
        if (number && net::CredentialString(*number, a.password) == *credential) return &a;
    }
    return nullptr;
}

HandledRequest Service::Handle(const ServiceRequest& request) const {
    HandledRequest out;
    const std::string& kind = request.kind;
    if (std::find(std::begin(net::kRequestKinds), std::end(net::kRequestKinds), kind) == std::end(net::kRequestKinds)) {
        out.status = 404;
        out.body = std::string(ReasonPhrase(404)) + "\r\n";
        out.note = kind + ": unknown request";
        return out;
    }
    const Account* subscriber = Subscriber(request);
    if (!subscriber) {
        out.body = FrameBody(kWrongLoginMessage, std::nullopt);
        out.note = kind + ": unknown subscriber";
        return out;
    }
    out.login = subscriber->login;

    std::string message;
    std::optional<std::string> payload;
    if (kind == net::kRequestLogin) {
        payload = LoginScript(config_.catalogue, ClientKeys(request.dkey), subscriber->shiftHours);
        if (config_.newVersion && config_.newVersion->announce) message = kNewVersionMessage;
        out.note = "login: " + payload->substr(0, payload->find('\r'));
    } else if (kind == net::kRequestRules) {
        payload = DefaultRulesScript();
        out.note = std::string(net::kRequestRules);
    } else if (kind == net::kRequestProgramme) {
        const auto key = WholeNumber(request.dkey);
        const SampleProgramme* p = key ? config_.catalogue.Find(*key) : nullptr;
        if (!p) {
            message = kUnknownProgrammeMessage;
            out.note = "getprogram " + request.dkey.substr(0, 40) + ": unknown key";
        } else {
            payload = p->types == store::kTypeTable ? ItemScript(*p) : p->content;
            out.note = "getprogram " + std::to_string(p->dateKey) + " (" + p->types + ")";
        }
    } else { // newversion
        const auto offset = WholeNumber(request.dkey);
        if (!config_.newVersion) {
            message = kNoNewVersionMessage;
            out.note = "newversion: none";
        } else if (!offset) {
            message = kBadKeyMessage;
            out.note = "newversion: bad offset";
        } else {
            const std::string& file = config_.newVersion->bytes;
            const std::size_t at = static_cast<std::uint64_t>(*offset) < file.size() ? *offset : file.size();
            payload = file.substr(at, config_.newVersion->sectionSize);
            out.note = "newversion @" + std::to_string(at);
        }
    }
    out.body = FrameBody(message, payload);
    out.note += ", " + std::to_string(out.body.size()) + " bytes";
    return out;
}

std::string Service::Respond(std::string_view requestBytes, std::string* logLine) const {
    const ParseOutcome parsed = ParseRequest(requestBytes, config_.limits);
    if (parsed.status != ParseStatus::Complete) {
        const int status = StatusOf(parsed.status);
        // The parser's detail goes only to the log; the client gets the plain reason phrase.
        if (logLine) *logLine = std::to_string(status) + " " + (parsed.detail.empty() ? "incomplete" : parsed.detail);
        return HttpResponse(status, std::string(ReasonPhrase(status)) + "\r\n");
    }
    const HandledRequest handled = Handle(parsed.request);
    if (logLine)
        *logLine =
            std::to_string(handled.status) + " " + (handled.login.empty() ? "-" : handled.login) + " " + handled.note;
    return HttpResponse(handled.status, handled.body);
}

} // namespace orlamo::service
