// What the synchronisation and update-download tests share: orlamo-service started on a free loopback port, a
// host that records everything the core asks of the window, and a fresh store with an exchange object.
#pragma once

#include "../store/store_fixture.h"
#include "net/connect_http.h"
#include "net/credentials.h"
#include "net/http_message.h"
#include "net/synchronisation.h"
#include "support/service_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orlamo::net::testing {

// orlamo-service in the background, quiet, with the given options.
class ServiceProcess : public orlamo::testing::ServiceProcess {
public:
    explicit ServiceProcess(std::vector<std::string> args)
        : orlamo::testing::ServiceProcess(WithQuiet(std::move(args))) {}

private:
    static std::vector<std::string> WithQuiet(std::vector<std::string> args) {
        args.insert(args.begin(), "--quiet");
        return args;
    }
};

// Records every call in `calls` ("tell", "caption", "remember", "refresh", "end", "pump"), the messages and the
// status lines; PumpMessages runs `onPump` when one is set (a click arriving while the core waits), Tell runs
// `onTell` (what the event loop of an open message box lets run).
class RecordingHost : public SyncHost {
public:
    void Tell(std::string_view text, std::string_view caption) override {
        calls.push_back("tell");
        told.push_back({std::string(text), std::string(caption)});
        if (onTell) onTell();
    }
    bool AskYesNo(std::string_view, std::string_view) override { return false; }
    void StatusLine(std::string_view line) override { lines.emplace_back(line); }
    void PumpMessages() override {
        calls.push_back("pump");
        if (onPump) onPump();
    }
    void EndProgram() override { calls.push_back("end"); }
    void SetSyncCaption() override { calls.push_back("caption"); }
    void RememberListRow() override { calls.push_back("remember"); }
    void RefreshList() override { calls.push_back("refresh"); }
    void Progress(int done, int total) override {
        calls.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
    }

    int Count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls)
            n += c == call;
        return n;
    }

    std::vector<std::string> calls;
    std::vector<Notice> told;
    std::vector<std::string> lines;
    std::function<void()> onPump;
    std::function<void()> onTell;
};

// A fresh store, an exchange object on the demo account and a synchronisation over both, aimed at `host`.
class SyncTest : public store::testing::StoreTest {
protected:
    void Aim(const std::string& host) {
        options.primaryHost = host;
        options.backupHost = host;
        options.exeDir = (dir.path() / "").string();
        http.Host = host;
        http.Prog = "20";
        http.Login = CredentialString(1234, "tvdemo"); // the service's demo account tv1234
        http.ConnectTimeoutMs = 5000;
        http.ReceiveTimeoutMs = 20000;
        sync.emplace(db, *tx, http, recorder, options);
    }
    std::int64_t Count(const std::string& sql) { return store::Query(*tx, sql).at(0)[0].AsInt(); }

    RecordingHost recorder;
    TConnectHTTP http{recorder};
    SyncOptions options;
    std::optional<Synchronisation> sync;
};

} // namespace orlamo::net::testing
