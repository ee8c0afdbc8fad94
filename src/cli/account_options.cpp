// Account and proxy options of orlamo-cli: option, standard input or environment.
#include "cli/account_options.h"

#include "net/credentials.h"
#include "platform/cp1251.h"

#include <cstdlib>
#include <iostream>

namespace orlamo::cli {

namespace {

// One line of standard input without its line end; an input that has ended gives a usage error.
std::string StdinLine(const char* what) {
    std::string line;
    if (!std::getline(std::cin, line)) throw UsageError(std::string("no line on standard input for ") + what);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The value of option `name`: its word, "-" for a line of standard input, else the environment variable.
std::optional<std::string> Secret(const Args& args, const std::string& name, const char* variable, bool utf8) {
    std::optional<std::string> raw;
    if (const auto given = args.Value(name)) {
        if (*given != "-") return given;
        raw = StdinLine(("--" + name).c_str());
    } else if (const char* env = std::getenv(variable)) {
        raw = std::string(env);
    } else {
        return std::nullopt;
    }
    return utf8 ? cp1251::FromUtf8(*raw) : *raw;
}

} // namespace

AccountOptions ReadAccountOptions(const Args& args, bool utf8) {
    AccountOptions r;
    const auto loginName = args.Value("login-name");
    if (args.Value("password") && !loginName) throw UsageError("--password goes with --login-name");
    if (loginName) {
        const auto number = net::LoginNumber(*loginName);
        if (!number) throw UsageError("--login-name must be \"tv\" and four digits of a valid login");
        const auto password = Secret(args, "password", kPasswordVariable, utf8);
        if (!password)
            throw UsageError(std::string("--login-name needs a password: --password P, --password - (a line on "
                                         "standard input) or ") +
                             kPasswordVariable);
        r.credential = net::CredentialString(*number, *password);
    }
    r.proxyPassword = Secret(args, "proxy-password", kProxyPasswordVariable, utf8);
    return r;
}

store::StoreLogin ReadStoreLogin(const Args& args, const platform::InstallationSettings& installation, bool utf8) {
    // The words of the command line are Windows-1251 already with --utf8: back to the user's bytes.
    auto given = [&](const std::string& name) -> std::optional<std::string> {
        const auto value = args.Value(name);
        if (!value) return std::nullopt;
        if (name == "db-password" && *value == "-") return StdinLine("--db-password");
        return utf8 ? cp1251::ToUtf8(*value) : *value;
    };
    auto environment = [](const char* variable) -> std::optional<std::string> {
        if (const char* env = std::getenv(variable); env && *env) return std::string(env);
        return std::nullopt;
    };
    store::StoreLogin login;
    login.user = given("db-user").value_or(environment(kDbUserVariable).value_or(installation.databaseUser));
    login.password =
        given("db-password").value_or(environment(kDbPasswordVariable).value_or(installation.databasePassword));
    return login;
}

} // namespace orlamo::cli
