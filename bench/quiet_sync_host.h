// A synchronisation host for benchmarks: it answers No, shows nothing and keeps no list; and the synchronisation
// of a store with the stand-in service on loopback through it.
#pragma once

#include "net/connect_http.h"
#include "net/credentials.h"
#include "net/synchronisation.h"
#include "store/database.h"

#include <string>

namespace orlamo::bench {

class QuietHost : public net::SyncHost {
public:
    void Tell(std::string_view, std::string_view) override {}
    bool AskYesNo(std::string_view, std::string_view) override { return false; }
    void StatusLine(std::string_view) override {}
    void PumpMessages() override {}
    void EndProgram() override {}
    void SetSyncCaption() override {}
    void RememberListRow() override {}
    void RefreshList() override {}
};

// The synchronisation of a store with the stand-in at `host` ("127.0.0.1:port") as the demo account tv1234 /
// tvdemo, through a quiet host.
struct StandInSync {
    static net::SyncOptions Options(const std::string& host) {
        net::SyncOptions options;
        options.primaryHost = host;
        options.backupHost = host;
        return options;
    }
    QuietHost quiet;
    net::TConnectHTTP http{quiet};
    net::Synchronisation sync;

    StandInSync(store::Database& db, store::Transaction& tx, const std::string& host)
        : sync(db, tx, http, quiet, Options(host)) {
        http.Prog = "20";
        http.Login = net::CredentialString(1234, "tvdemo");
        http.Host = host;
    }
};

// One synchronisation with the stand-in at `host`, committed.
inline net::SyncResult SynchroniseWithStandIn(store::Database& db, store::Transaction& tx, const std::string& host) {
    tx.Start();
    StandInSync standIn(db, tx, host);
    const net::SyncResult r = standIn.sync.UpdateData();
    tx.Commit();
    return r;
}

} // namespace orlamo::bench
