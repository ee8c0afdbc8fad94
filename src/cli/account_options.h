// The account and proxy options that the exchange and the synchronisation share, and the store's login of the
// store commands. The passwords need not stand on
// the command line, where every local user sees them: each may come from the environment (ORLAMO_PASSWORD,
// ORLAMO_PROXY_PASSWORD) or, given as "-", from a line of standard input (the login's first, then the proxy's).
#pragma once

#include "cli/args.h"
#include "cli/environment.h"
#include "platform/installation_settings.h"
#include "store/schema.h"

#include <optional>
#include <string>

namespace orlamo::cli {

struct AccountOptions {
    std::optional<std::string> credential;    // from --login-name and its password; none without --login-name
    std::optional<std::string> proxyPassword; // from --proxy-password or ORLAMO_PROXY_PASSWORD; none when neither
};

// Reads --login-name, --password and --proxy-password (as valued options of `args`) with the environment and
// standard input behind them. Values from the environment or standard input are converted from UTF-8 when `utf8`
// (the command line's own words are converted already). A UsageError names what is missing or wrong: a login
// name that is not "tv" and four digits, a password without a login name, a login name without any password.
AccountOptions ReadAccountOptions(const Args& args, bool utf8);

// Who a store is opened as: --db-user and --db-password (valued options of `args`; "-" for the password is a line
// of standard input, read after the account's), else ORLAMO_DB_USER and ORLAMO_DB_PASSWORD, else Orlamo.ini's
// DatabaseUser and DatabasePassword. A store on a server checks them; passwords, as the file system's names, go to
// the engine as the user's own bytes (UTF-8 with --utf8), not as Windows-1251 text.
store::StoreLogin ReadStoreLogin(const Args& args, const platform::InstallationSettings& installation, bool utf8);

} // namespace orlamo::cli
