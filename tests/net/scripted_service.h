// A scripted peer of the synchronisation tests: it answers each request kind (and each programme's getprogram)
// with the payload a test chose, and the small builders of login, item and rule scripts.
#pragma once

#include "net/http_message.h"
#include "support/loopback_server.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orlamo::net::testing {

inline const std::string kOkHead = "HTTP/1.0 200 OK\r\n\r\n";

// The request kind ("login" for ".../login.php?...") and the form field "dkey" of a request as received.
inline std::string KindOf(const std::string& request) {
    const auto slash = request.find('/', request.find("//") + 2);
    return request.substr(slash + 1, request.find(".php") - slash - 1);
}
inline std::string DKeyOf(const std::string& request) {
    const std::string field = "name=\"dkey\"\r\n\r\n";
    const auto at = request.find(field) + field.size();
    return request.substr(at, request.find("\r\n--" + std::string(kBoundary) + "--", at) - at);
}

// A peer that answers each kind (and each getprogram key) with a payload; nullopt: a body without delimiters.
// A kind in `messages` also carries that server message.
class ScriptedService {
public:
    std::map<std::string, std::optional<std::string>> answers; // "login", "sokr", "getprogram 101" ...
    std::map<std::string, std::string> messages;
    std::map<std::string, std::string> raw; // a kind answered with these bytes as they are, head and all
    orlamo::testing::LoopbackServer server{[this](const std::string& request) {
        std::string kind = KindOf(request);
        if (kind == "getprogram") kind += " " + DKeyOf(request);
        if (const auto bytes = raw.find(kind); bytes != raw.end()) return orlamo::testing::CannedAnswer{bytes->second};
        const auto message = messages.find(kind);
        const std::string head =
            kOkHead +
            (message == messages.end() ? "" : std::string(kMessageStart) + message->second + std::string(kMessageEnd));
        const auto it = answers.find(kind);
        if (it == answers.end() || !it->second) return orlamo::testing::CannedAnswer{head + "no payload"};
        return orlamo::testing::CannedAnswer{head + std::string(kPayloadOpen) + *it->second +
                                             std::string(kPayloadClose)};
    }};
    std::string Host() const { return "127.0.0.1:" + std::to_string(server.port()); }
    std::vector<std::string> Requests() const {
        std::vector<std::string> out;
        for (const auto& r : server.Requests())
            out.push_back(KindOf(r) + " " + DKeyOf(r));
        return out;
    }
};

inline std::string Announce(int key, const char* types) {
    return "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES) values (" + std::to_string(key) +
           ", '04.03.2024', 'Channel " + std::to_string(key) + "', 'R', '" + types + "');\r\n";
}
inline std::string Item(int key, const char* title) {
    return "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) values (" + std::to_string(key) +
           ", '04.03.2024', '06:00', '" + title + "', 'T', 'N', '');\r\n";
}
inline const std::string kThreeRules = "insert into SOKR (FIND_TYPE, PRIOR) values ('a', 1);\r\n"
                                       "insert into SOKR (FIND_TYPE, PRIOR) values ('b', 2);\r\n"
                                       "insert into SOKR (FIND_TYPE, PRIOR) values ('c', 3);\r\n";

} // namespace orlamo::net::testing
