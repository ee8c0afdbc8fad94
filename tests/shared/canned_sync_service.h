// A service of canned replies for one synchronisation into a shared store: the login announces the given table
// programmes of 14.12.2026 ("Channel K", variant R), the rules are three, and each programme's reply is what
// `items(key)` makes of it; any other request gets an empty payload.
#pragma once

#include "net/http_message.h"
#include "support/loopback_server.h"

#include <functional>
#include <string>
#include <vector>

namespace orlamo::testing {

inline std::string Announcement(int key) {
    return "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES) VALUES (" + std::to_string(key) +
           ", '14.12.2026', 'Channel " + std::to_string(key) + "', 'R', 'TAB');\r\n";
}

class CannedSyncService {
public:
    CannedSyncService(std::vector<int> keys, std::function<std::string(int key)> items)
        : keys_(std::move(keys)), items_(std::move(items)), server_([this](const std::string& r) { return Reply(r); }) {
    }

    std::string Host() const { return "127.0.0.1:" + std::to_string(server_.port()); }

private:
    CannedAnswer Reply(const std::string& request) const {
        const std::string ok = "HTTP/1.0 200 OK\r\n\r\n";
        const std::string open(net::kPayloadOpen), close(net::kPayloadClose);
        const auto asks = [&](const std::string& what) { return request.find(what) != std::string::npos; };
        if (asks("/login.php")) {
            std::string announce;
            for (const int key : keys_)
                announce += Announcement(key);
            return CannedAnswer{ok + open + announce + close};
        }
        if (asks("/sokr.php"))
            return CannedAnswer{ok + open +
                                "insert into SOKR (FIND_TYPE, PRIOR) values ('a', 1);\r\n"
                                "insert into SOKR (FIND_TYPE, PRIOR) values ('b', 2);\r\n"
                                "insert into SOKR (FIND_TYPE, PRIOR) values ('c', 3);\r\n" +
                                close};
        for (const int key : keys_)
            if (asks("getprogram.php") && asks("\r\n\r\n" + std::to_string(key) + "\r\n"))
                return CannedAnswer{ok + open + items_(key) + close};
        return CannedAnswer{ok + open + close};
    }

    std::vector<int> keys_;
    std::function<std::string(int key)> items_;
    LoopbackServer server_;
};

} // namespace orlamo::testing
