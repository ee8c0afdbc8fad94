// What the synchronisation and update-download tests share: orlamo-service started on a free loopback port, a
// host that records everything the core asks of the window, and a fresh store with an exchange object.
#pragma once

#include "../store/store_fixture.h"
#include "net/connect_http.h"
#include "net/credentials.h"
#include "net/http_message.h"
#include "net/synchronisation.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace orlamo::net::testing {

// orlamo-service in the background with the given options; its port read from the "port: N" line.
class ServiceProcess {
public:
    explicit ServiceProcess(const std::vector<std::string>& args) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // Nothing else of ours: an inherited descriptor of the store's file would keep its lock after we detach.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        const std::string program = (orlamo::testing::BinDir() / "orlamo-service").string();
        std::vector<std::string> words = {program, "--quiet"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        std::string line;
        char c;
        pollfd p{out[0], POLLIN, 0};
        while (pid_ > 0 && poll(&p, 1, 20000) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        if (line.rfind("port: ", 0) == 0) port_ = std::stoi(line.substr(6));
    }
    ~ServiceProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    int Port() const { return port_; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// Records every call in `calls` ("tell", "caption", "remember", "refresh", "end", "pump"), the messages and the
// status lines; PumpMessages runs `onPump` when one is set (a click arriving while the core waits).
class RecordingHost : public SyncHost {
public:
    void Tell(std::string_view text, std::string_view caption) override {
        calls.push_back("tell");
        told.push_back({std::string(text), std::string(caption)});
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
        http.Login = CredentialString(1234, "demo"); // the service's demo account tv1234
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
