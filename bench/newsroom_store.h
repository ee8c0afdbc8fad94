// The large stores the newsroom benchmarks work on: what one synchronisation of a fresh store brings from the
// stand-in service with a sample of a given shape, made once and kept in the benchmark build folder under a name of
// its shape, so later runs start at once; a private copy of one per run; and the whole-process runs with the
// kernel's account of their time and peak memory.
#pragma once

#include "platform/civil_date.h"
#include "quiet_sync_host.h"
#include "service/server.h"
#include "service/service.h"
#include "store/schema.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace orlamo::bench {

namespace fs = std::filesystem;

// The stand-in's sample: channels x days x items, every programme of the date `start`.
struct StoreShape {
    int channels = 1000, days = 4, items = 300;
    platform::CivilDate start{2026, 12, 14};
};

// The shape with "channels days items" from the environment variable `name` when it is set.
inline StoreShape ShapeFromEnvironment(const char* name, StoreShape shape) {
    if (const char* v = std::getenv(name)) {
        std::istringstream in(v);
        in >> shape.channels >> shape.days >> shape.items;
        if (!in || shape.channels < 1 || shape.days < 1 || shape.items < 1) {
            std::fprintf(stderr, "%s must be \"channels days items\"\n", name);
            std::exit(2);
        }
    }
    return shape;
}

inline service::SampleOptions SampleOf(const StoreShape& shape) {
    service::SampleOptions sample;
    sample.channels = shape.channels;
    sample.days = shape.days;
    sample.items = shape.items;
    sample.startDate = shape.start;
    return sample;
}

// One synchronisation of a fresh store from an in-process stand-in with that sample, into a file of another name
// renamed when complete, so a run stopped half-way leaves nothing that looks made.
inline void MakeStore(const StoreShape& shape, const fs::path& file) {
    service::ServiceConfig config;
    config.catalogue = service::GenerateCatalogue(SampleOf(shape));
    const service::Service svc(config);
    service::Server server(svc, {});
    const long requests = 2 + static_cast<long>(config.catalogue.programmes.size()); // login, sokr, each one
    std::thread serving([&] { server.Serve(requests); });

    const fs::path making = file.string() + ".making";
    fs::remove(making);
    {
        store::Database db = store::OpenOrCreateStore(making.string(), store::kDefaultStorePassword);
        store::Transaction tx(db);
        const net::SyncResult r = SynchroniseWithStandIn(db, tx, "127.0.0.1:" + std::to_string(server.Port()));
        db.Detach();
        if (r.end != net::SyncEnd::Completed) {
            std::fprintf(stderr, "the synchronisation of the newsroom store did not complete (end %d, result %d)\n",
                         static_cast<int>(r.end), r.endingResult);
            std::exit(1);
        }
    }
    serving.join();
    fs::rename(making, file);
}

// The store of that shape, made on first use under build-bench/newsroom-stores/.
inline fs::path CachedStore(const StoreShape& shape) {
    const std::string date = platform::FormatDate(shape.start);
    const fs::path dir = fs::path(ORLAMO_BIN_DIR).parent_path() / "newsroom-stores" /
                         (std::to_string(shape.channels) + "x" + std::to_string(shape.days) + "x" +
                          std::to_string(shape.items) + "-" + date);
    fs::create_directories(dir);
    const fs::path f = dir / store::kStoreFileName;
    if (!fs::exists(f)) {
        std::fprintf(stderr, "making the newsroom store %s (once)...\n", f.c_str());
        // In a child: a process's peak memory passes on to the programs it starts (the kernel keeps the larger
        // figure across exec), so this one stays small for the figures to be the programs' own.
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            MakeStore(shape, f);
            std::fflush(nullptr);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(f)) std::exit(1);
    }
    return f;
}

// A private folder with a copy of a store as ORB.gdb and an empty folder "out", removed at the end.
struct StoreCopy {
    fs::path dir;
    fs::path db;
    explicit StoreCopy(const fs::path& from) {
        std::string pattern = (fs::temp_directory_path() / "orlamo-newsroom-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        db = dir / store::kStoreFileName;
        fs::copy_file(from, db);
        fs::create_directory(dir / "out");
    }
    ~StoreCopy() { fs::remove_all(dir); }
    StoreCopy(const StoreCopy&) = delete;
    StoreCopy& operator=(const StoreCopy&) = delete;
};

struct Run {
    double wall = 0, cpu = 0; // seconds
    long peakKb = 0;
};

// The kernel's account of a child that has ended, `wall` measured from its start; exits when it failed.
inline Run WaitForChild(pid_t pid, std::chrono::steady_clock::time_point start, const char* what) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run r;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.peakKb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", what);
        std::exit(1);
    }
    return r;
}

// Runs `argv` with stdout into `outFile`; wall time from spawn to wait, CPU and peak memory from the kernel's
// account of the child.
inline Run RunProcess(const std::vector<std::string>& argv, const fs::path& outFile, const fs::path& inFile = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!inFile.empty()) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inFile.c_str(), O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", args[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return WaitForChild(pid, start, args[0]);
}

inline void PrintLoad(const char* when) {
    std::ifstream in("/proc/loadavg");
    std::string load;
    std::getline(in, load);
    std::printf("load average %s: %s\n", when, load.c_str());
}

} // namespace orlamo::bench
