// orlamo-cli sync: the options and the user's settings give the exchange its server, credential and proxy; the
// installation settings give the store; the window-free synchronisation does the rest.
#include "cli/sync_command.h"

#include "cli/account_options.h"
#include "cli/args.h"
#include "cli/console.h"
#include "cli/full_commands.h"
#include "net/account_settings.h"
#include "net/connect_http.h"
#include "net/http_message.h"
#include "net/synchronisation.h"
#include "platform/cp1251.h"
#include "platform/exe_path.h"
#include "platform/installation_settings.h"
#include "platform/program_version.h"
#include "store/database.h"
#include "store/schema.h"

#include <cstdio>
#include <stdexcept>

namespace orlamo::cli {

namespace {

// Status lines on stdout in the locale's character set (they are for people), one flushed line each (a watcher sees
// every programme as it is stored); messages on stderr as "caption: text"; questions answered No. There is no list and
// no window.
class ConsoleSyncHost : public net::SyncHost {
public:
    void Tell(std::string_view text, std::string_view caption) override {
        Print(stderr, std::string(caption) + ": " + std::string(text));
    }
    bool AskYesNo(std::string_view text, std::string_view caption) override {
        Tell(text, caption);
        return false;
    }
    void StatusLine(std::string_view line) override { Print(stdout, std::string(line)); }
    void PumpMessages() override {}
    void EndProgram() override {}
    void SetSyncCaption() override {}
    void RememberListRow() override {}
    void RefreshList() override {}
    void Print(std::FILE* stream, const std::string& line) const { printer_.Line(stream, line); }

private:
    ConsolePrinter printer_;
};

} // namespace

int RunSync(const Context& ctx) {
    const bool utf8 = ctx.utf8;
    Args args(ctx.words,
              {"db", "db-user", "db-password", "host", "login-name", "password", "proxy-host", "proxy-port",
               "proxy-user", "proxy-password"},
              {});
    args.ExpectPositional(0, ctx.usage);
    const AccountOptions account = ReadAccountOptions(args, utf8);

    const platform::ProgramFolders folders = CliFolders();
    const platform::InstallationSettings installation = platform::ReadInstallationSettings(folders);

    ConsoleSyncHost host;
    net::TConnectHTTP http(host);
    http.Prog = platform::kProgVersion;
    const net::AccountSettings stored = net::ReadAccountSettings();
    http.Login = account.credential.value_or(stored.credential);
    http.ProxyHost = args.Value("proxy-host").value_or(stored.proxyHost);
    http.ProxyPort = args.Value("proxy-port").value_or(stored.proxyPort);
    http.ProxyUser = args.Value("proxy-user").value_or(stored.proxyUser);
    http.ProxyPassword = account.proxyPassword.value_or(stored.proxyPassword);
    http.ExchangeTimeoutMs = installation.exchangeTimeoutSeconds * 1000;
    store::SetExchangeDeadline(std::chrono::seconds(installation.exchangeTimeoutSeconds));

    net::SyncOptions options;
    options.primaryHost = args.Value("host").value_or(installation.primaryHost);
    options.backupHost = args.Value("host").value_or(installation.backupHost);
    options.exeDir = folders.programDir;
    options.downloadNewVersion = false;
    options.installedByPackage = folders.installedByPackage;
    http.Host = options.backupHost; // the one synchronisation switches to the primary server

    store::Database db =
        store::OpenOrCreateStore(args.Value("db") ? ctx.PathOf(*args.Value("db")) : installation.databaseLocation,
                                 ReadStoreLogin(args, installation, utf8));
    store::Transaction tx(db);
    tx.Start();
    net::Synchronisation sync(db, tx, http, host, options);
    net::SyncResult result;
    try {
        result = sync.UpdateData();
    } catch (const std::invalid_argument&) {
        throw UsageError("--proxy-port must be a port number, not '" + http.ProxyPort + "'");
    }
    tx.Commit();
    if (result.brokenReplies > 0)
        host.Print(stderr, std::to_string(result.brokenReplies) +
                               " programme(s) came with a broken reply and stay announced for the next run");
    switch (result.end) {
    case net::SyncEnd::Completed:
        return result.brokenReplies > 0 ? 1 : 0;
    case net::SyncEnd::NewVersion:
        host.Print(stderr, folders.installedByPackage
                               ? "a new version of the program is announced: it comes through the system's "
                                 "packages (upgrade the orlamo package)"
                               : "a new version of the program is announced; orlamo-cli does not download it: run "
                                 "the program to install it");
        return 1;
    case net::SyncEnd::Interrupted:
        host.Print(stderr, "the downloads were interrupted");
        return 1;
    case net::SyncEnd::Stopped:
        host.Print(stderr, "the downloads were stopped; the rest stays announced for the next run");
        return 1;
    case net::SyncEnd::EndedEarly:
        // A failed exchange has said why on stderr already; a reply without data has said nothing.
        if (result.endingResult == net::kResultNoPayload)
            host.Print(stderr, "the server's reply to the login carried no data: nothing was synchronised");
        return 1;
    default:
        return 1;
    }
}

} // namespace orlamo::cli
