// The stand-in service's answers: decodes the subscriber from `id`, checks it against the account list and answers
// "login", "sokr", "getprogram" and "newversion" with their payloads, framed as the client reads them (server
// message between "MsG>" and "<MsG", payload between the delimiter lines). No sockets here.
#pragma once

#include "platform/w1251_literal.h"

#include "service/http_request.h"
#include "service/sample_data.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::service {

using namespace cp1251::literals;

// Server messages (Windows-1251).
inline constexpr std::string_view kWrongLoginMessage =
    "Неверный логин или пароль. Проверьте меню [Настройки] пункт [Регистрация]."_w1251; // "Неверный логин или пароль.
                                                                                        // Проверьте меню [Настройки]
                                                                                        // пункт [Регистрация]."
inline constexpr std::string_view kUnknownProgrammeMessage = "Программа не найдена на сервере."_w1251;
inline constexpr std::string_view kNewVersionMessage =
    "Вышла новая версия программы. Сейчас она будет загружена и установлена."_w1251; // "Вышла новая версия программы.
                                                                                     // Сейчас она будет загружена и
                                                                                     // установлена."
inline constexpr std::string_view kNoNewVersionMessage = "Новой версии программы нет."_w1251;
inline constexpr std::string_view kBadKeyMessage = "Неверный запрос."_w1251;

struct Account {
    std::string login;    // "tv" + four digits
    std::string password; // Windows-1251 bytes
    int shiftHours = 0;   // SHIFTTIME of the programmes announced to this subscriber
};

// The built-in accounts: tv1234 / tvdemo (shift 0) and tv0500 / televizor (shift +2).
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
