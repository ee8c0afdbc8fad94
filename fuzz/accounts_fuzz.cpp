// Fuzz target of the stand-in service's accounts file (ParseAccounts). A bad file may only raise
// std::runtime_error naming its line; a good one gives accounts with valid logins, one-word passwords and shifts in
// -23 ... 23, and the accounts written back one a line read the same again.
#include "net/credentials.h"
#include "service/service.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace service = orlamo::service;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto buffer = std::make_unique<char[]>(size);
    std::copy(data, data + size, buffer.get());
    const std::string_view text(buffer.get(), size);
    std::vector<service::Account> accounts;
    try {
        accounts = service::ParseAccounts(text);
    } catch (const std::runtime_error& e) {
        if (!std::string_view(e.what()).starts_with("accounts line ")) std::abort();
        return 0;
    }
    std::string written;
    for (const service::Account& a : accounts) {
        if (!orlamo::net::LoginNumber(a.login) || a.shiftHours < -23 || a.shiftHours > 23) std::abort();
        if (a.password.empty()) std::abort();
        for (char c : a.password)
            if (static_cast<unsigned char>(c) <= 0x20) std::abort();
        written += a.login + " " + a.password + " " + std::to_string(a.shiftHours) + "\n";
    }
    const std::vector<service::Account> again = service::ParseAccounts(written);
    if (again.size() != accounts.size()) std::abort();
    for (std::size_t i = 0; i < again.size(); ++i) {
        if (again[i].login != accounts[i].login || again[i].password != accounts[i].password ||
            again[i].shiftHours != accounts[i].shiftHours)
            std::abort();
    }
    return 0;
}
