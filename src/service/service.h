// The stand-in service's answers: decodes the subscriber from `id`, checks it against the account list and answers
// "login", "sokr", "getprogram" and "newversion" with their payloads, framed as the client reads them (server
// message between "MsG>" and "<MsG", payload between the delimiter lines). No sockets here.
#pragma once

#include "service/http_request.h"
#include "service/sample_data.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::service {

// Server messages (Windows-1251).
inline constexpr std::string_view kWrongLoginMessage =
    "\xCD\xE5\xE2\xE5\xF0\xED\xFB\xE9 \xEB\xEE\xE3\xE8\xED \xE8\xEB\xE8 \xEF\xE0\xF0\xEE\xEB\xFC. "
    "\xCF\xF0\xEE\xE2\xE5\xF0\xFC\xF2\xE5 \xEC\xE5\xED\xFE [\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8] "
    "\xEF\xF3\xED\xEA\xF2 [\xD0\xE5\xE3\xE8\xF1\xF2\xF0\xE0\xF6\xE8\xFF]."; // "Неверный логин или пароль. Проверьте
                                                                            // меню [Настройки] пункт [Регистрация]."
inline constexpr std::string_view kUnknownProgrammeMessage =
    "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0 \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED\xE0 \xED\xE0 "
    "\xF1\xE5\xF0\xE2\xE5\xF0\xE5."; // "Программа не найдена на сервере."
inline constexpr std::string_view kNewVersionMessage =
    "\xC2\xFB\xF8\xEB\xE0 \xED\xEE\xE2\xE0\xFF \xE2\xE5\xF0\xF1\xE8\xFF \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB. "
    "\xD1\xE5\xE9\xF7\xE0\xF1 \xEE\xED\xE0 \xE1\xF3\xE4\xE5\xF2 \xE7\xE0\xE3\xF0\xF3\xE6\xE5\xED\xE0 \xE8 "
    "\xF3\xF1\xF2\xE0\xED\xEE\xE2\xEB\xE5\xED\xE0."; // "Вышла новая версия программы. Сейчас она будет загружена
                                                     // и установлена."
inline constexpr std::string_view kNoNewVersionMessage =
    "\xCD\xEE\xE2\xEE\xE9 \xE2\xE5\xF0\xF1\xE8\xE8 \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB "
    "\xED\xE5\xF2."; // "Новой версии программы нет."
inline constexpr std::string_view kBadKeyMessage = "\xCD\xE5\xE2\xE5\xF0\xED\xFB\xE9 "
                                                   "\xE7\xE0\xEF\xF0\xEE\xF1."; // "Неверный запрос."

struct Account {
    std::string login;    // "tv" + four digits
    std::string password; // Windows-1251 bytes
    int shiftHours = 0;   // SHIFTTIME of the programmes announced to this subscriber
};

// The built-in accounts: tv1234 / demo (shift 0) and tv0500 / televizor (shift +2).
std::vector<Account> DemoAccounts();
// One account a line: login, password and an optional shift in hours, separated by blanks; blank lines and lines
// starting with '#' are skipped. Throws std::runtime_error naming the line when a login is not valid.
std::vector<Account> ParseAccounts(std::string_view text);

struct NewVersion {
    std::string bytes;     // the file served in sections
    bool announce = false; // login replies carry the new-version notice
    std::size_t sectionSize = 4'000'000;
};

struct ServiceConfig {
    std::vector<Account> accounts = DemoAccounts();
    SampleCatalogue catalogue;
    std::optional<NewVersion> newVersion;
    RequestLimits limits;
};

// The body of a reply: the message (when not empty) as "MsG>" message "<MsG" CR LF, then, when there is a payload,
// the opening delimiter, the payload byte for byte and the closing delimiter.
std::string FrameBody(std::string_view message, const std::optional<std::string>& payload);

struct HandledRequest {
    int status = 200;
    std::string body;
    std::string login; // the subscriber recognised, empty when none
    std::string note;  // one line for the log (never the password)
};

class Service {
public:
    explicit Service(ServiceConfig config);

    // Answers one complete request.
    HandledRequest Handle(const ServiceRequest& request) const;

    // Everything one connection's bytes get back: the parse, then Handle, as a whole HTTP response. Incomplete
    // input counts as a request that timed out (408).
    std::string Respond(std::string_view requestBytes, std::string* logLine = nullptr) const;

    const ServiceConfig& Config() const { return config_; }

private:
    const Account* Subscriber(const ServiceRequest& request) const;

    ServiceConfig config_;
};

} // namespace orlamo::service
