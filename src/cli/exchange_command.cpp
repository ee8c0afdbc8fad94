// One exchange from the command line; the passwords as the account options give them.
#include "cli/exchange_command.h"

#include "cli/account_options.h"
#include "cli/args.h"
#include "cli/console.h"
#include "cli/full_commands.h"
#include "net/connect_http.h"
#include "net/exchange.h"
#include "platform/exe_path.h"
#include "platform/installation_settings.h"
#include "platform/program_version.h"

#include <stdexcept>

namespace orlamo::cli {

// Makes one exchange with the service from the command's options and returns the reply's payload
// as output. Login and proxy passwords come from ReadAccountOptions, the rest straight from the
// arguments, and an optional value not given becomes an empty string. The reply leaves by three
// ways: payload as output, result number on stderr, and success or failure in the exit code.
std::string CmdExchange(Context& ctx) {
    Args args(ctx.words,
              {"host", "request", "dkey", "login-name", "password", "proxy-host", "proxy-port", "proxy-user",
               "proxy-password"},
              {});
    args.ExpectPositional(0, ctx.usage);
    ConsoleUi ui;
    net::TConnectHTTP http(ui);
    http.Prog = platform::kProgVersion;
    http.Host = args.Required("host");
    const AccountOptions account = ReadAccountOptions(args, ctx.utf8);
    http.Login = account.credential.value_or("");
    http.ProxyHost = args.Value("proxy-host").value_or("");
    http.ProxyPort = args.Value("proxy-port").value_or("");
    http.ProxyUser = args.Value("proxy-user").value_or("");
    http.ProxyPassword = account.proxyPassword.value_or("");
    // The setting is in seconds and the exchange takes milliseconds: 30 becomes 30000.
    http.ExchangeTimeoutMs = platform::ReadInstallationSettings(CliFolders()).exchangeTimeoutSeconds * 1000;

    net::Exchanged reply;
    try {
        reply = net::Exchange(http, ui, args.Required("request"), args.Value("dkey").value_or(""));
    } catch (const std::invalid_argument&) {
        throw UsageError("--proxy-port must be a port number, not '" + http.ProxyPort + "'");
    }
    ui.Printer().Line(stderr, "result: " + std::to_string(reply.result));
    ctx.rawOutput = true; // the payload goes out byte for byte
    // Only a result above 0 counts as success; 0 or a negative one gives exit code 1, yet the
    // payload is still returned.
    ctx.exitCode = reply.result > 0 ? 0 : 1;
    return std::move(reply.payload);
}

} // namespace orlamo::cli
