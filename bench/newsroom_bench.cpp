// orlamo-cli's store paths at a newsroom's size: `glue --all` of one broadcast day and `export` of every programme
// of the date, each run as a whole process on a copy of a large store (the copy is not timed). The store is what
// one synchronisation from the stand-in service brings (by default 1,000 channels x 4 days x 300 items), made once
// and kept in the build folder under a name of its parameters, so later runs start at once.
//
// Each benchmark prints its figure per item or per programme, CPU (user + system) and wall, and the process's peak
// memory. With ORLAMO_BENCH_CLI_BEFORE naming another build's orlamo-cli, that program runs the same work in turns
// with this build's, so both meet the same load; the load average is printed before and after.
//
//   ORLAMO_NEWSROOM="channels days items" (default "1000 4 300")  ORLAMO_BENCH_CLI_BEFORE=/path/orlamo-cli
//   newsroom_bench [--benchmark_filter=...]
#include "quiet_sync_host.h"
#include "net/connect_http.h"
#include "net/credentials.h"
#include "net/synchronisation.h"
#include "service/server.h"
#include "service/service.h"
#include "store/engine_environment.h"
#include "store/schema.h"

#include <benchmark/benchmark.h>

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
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace orlamo;

constexpr platform::CivilDate kStart{2026, 12, 14};
constexpr const char* kDate = "14.12.2026"; // the programmes' date and the glued broadcast day

struct Size {
    int channels = 1000, days = 4, items = 300;
};

Size NewsroomSize() {
    Size s;
    if (const char* v = std::getenv("ORLAMO_NEWSROOM")) {
        std::istringstream in(v);
        in >> s.channels >> s.days >> s.items;
        if (!in || s.channels < 1 || s.days < 1 || s.items < 1) {
            std::fprintf(stderr, "ORLAMO_NEWSROOM must be \"channels days items\"\n");
            std::exit(2);
        }
    }
    return s;
}

using orlamo::bench::QuietHost;

// The store one synchronisation of a fresh store brings from the stand-in with that sample, made into a file of
// another name and renamed when complete, so a run stopped half-way leaves nothing that looks made.
void MakeStore(const Size& size, const fs::path& file) {
    service::ServiceConfig config;
    service::SampleOptions sample;
    sample.channels = size.channels;
    sample.days = size.days;
    sample.items = size.items;
    sample.startDate = kStart;
    config.catalogue = service::GenerateCatalogue(sample);
    const service::Service svc(config);
    service::Server server(svc, {});
    const long requests = 2 + static_cast<long>(config.catalogue.programmes.size()); // login, sokr, each one
    std::thread serving([&] { server.Serve(requests); });

    const fs::path making = file.string() + ".making";
    fs::remove(making);
    {
        store::Database db = store::OpenOrCreateStore(making.string(), store::kDefaultStorePassword);
        store::Transaction tx(db);
        tx.Start();
        QuietHost host;
        net::TConnectHTTP http(host);
        http.Prog = "20";
        http.Login = net::CredentialString(1234, "tvdemo"); // the demo account tv1234
        net::SyncOptions options;
        options.primaryHost = options.backupHost = http.Host = "127.0.0.1:" + std::to_string(server.Port());
        net::Synchronisation sync(db, tx, http, host, options);
        const net::SyncResult r = sync.UpdateData();
        tx.Commit();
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

const fs::path& CachedStore() {
    static const fs::path file = [] {
        const Size s = NewsroomSize();
        const fs::path dir =
            fs::path(ORLAMO_BIN_DIR).parent_path() / "newsroom-stores" /
            (std::to_string(s.channels) + "x" + std::to_string(s.days) + "x" + std::to_string(s.items) + "-" + kDate);
        fs::create_directories(dir);
        const fs::path f = dir / store::kStoreFileName;
        if (!fs::exists(f)) {
            std::fprintf(stderr, "making the newsroom store %s (once)...\n", f.c_str());
            // In a child: a process's peak memory passes on to the programs it starts (the kernel keeps the
            // larger figure across exec), so this one stays small for the figures to be the programs' own.
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                MakeStore(s, f);
                std::fflush(nullptr);
                _exit(0);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(f)) std::exit(1);
        }
        return f;
    }();
    return file;
}

// A private folder with a copy of the cached store, removed at the end.
struct StoreCopy {
    fs::path dir;
    fs::path db;
    StoreCopy() {
        std::string pattern = (fs::temp_directory_path() / "orlamo-newsroom-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        db = dir / store::kStoreFileName;
        fs::copy_file(CachedStore(), db);
        fs::create_directory(dir / "out");
    }
    ~StoreCopy() { fs::remove_all(dir); }
};

struct Run {
    double wall = 0, cpu = 0; // seconds
    long peakKb = 0;
};

// Runs `argv` with stdout into `outFile`; wall time from spawn to wait, CPU and peak memory from the kernel's
// account of the child.
Run RunProcess(const std::vector<std::string>& argv, const fs::path& outFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run r;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.peakKb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0]);
        std::exit(1);
    }
    return r;
}

std::string Cli(bool before) {
    if (before) return std::getenv("ORLAMO_BENCH_CLI_BEFORE");
    return std::string(ORLAMO_BIN_DIR) + "/orlamo-cli";
}

// The lines of a file (with `numberedOnly`, those that start with a digit), read a piece at a time so that this
// process stays small.
std::size_t CountLines(const fs::path& file, bool numberedOnly) {
    std::ifstream in(file, std::ios::binary);
    std::size_t n = 0;
    bool lineStart = true;
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            const char c = buf[i];
            if (lineStart && (!numberedOnly || (c >= '0' && c <= '9'))) ++n;
            lineStart = c == '\n';
        }
    }
    return n;
}

void Report(benchmark::State& state, const Run& r, std::size_t units, double scale) {
    state.SetIterationTime(r.wall);
    state.counters["units"] = static_cast<double>(units);
    state.counters["cpu_per_unit"] = r.cpu / static_cast<double>(units) * scale;
    state.counters["wall_per_unit"] = r.wall / static_cast<double>(units) * scale;
    state.counters["peak_MB"] = static_cast<double>(r.peakKb) / 1024.0;
}

// glue --all of one broadcast day: per glued item, in microseconds.
void BM_GlueDayPerItem(benchmark::State& state, bool before) {
    for (auto _ : state) {
        state.PauseTiming();
        StoreCopy copy;
        state.ResumeTiming();
        const fs::path out = copy.dir / "glued.tsv";
        const Run r =
            RunProcess({Cli(before), "glue", "--db", copy.db.string(), "--date", kDate, "--day", kDate, "--all"}, out);
        Report(state, r, CountLines(out, true), 1e6);
    }
}

// export of every programme of the date: per programme, in milliseconds.
void BM_ExportPerProgramme(benchmark::State& state, bool before) {
    for (auto _ : state) {
        state.PauseTiming();
        StoreCopy copy;
        state.ResumeTiming();
        const fs::path out = copy.dir / "paths.txt";
        const Run r = RunProcess(
            {Cli(before), "export", "--db", copy.db.string(), "--date", kDate, "--out", (copy.dir / "out").string()},
            out);
        Report(state, r, CountLines(out, false), 1e3);
    }
}

void PrintLoad(const char* when) {
    std::ifstream in("/proc/loadavg");
    std::string load;
    std::getline(in, load);
    std::printf("load average %s: %s\n", when, load.c_str());
}

} // namespace

int main(int argc, char** argv) {
    store::PrepareEngineLockFolder(); // orlamo-cli inherits the lock folder
    benchmark::Initialize(&argc, argv);
    CachedStore();
    const bool withBefore = std::getenv("ORLAMO_BENCH_CLI_BEFORE") != nullptr;
    // Three rounds of each workload; in each round the other build runs first, then this one.
    using Workload = void (*)(benchmark::State&, bool);
    const std::pair<const char*, Workload> workloads[] = {{"BM_GlueDayPerItem", BM_GlueDayPerItem},
                                                          {"BM_ExportPerProgramme", BM_ExportPerProgramme}};
    for (const auto& [name, fn] : workloads) {
        for (int round = 0; round < 3; ++round) {
            for (const bool before : {true, false}) {
                if (before && !withBefore) continue;
                benchmark::RegisterBenchmark((std::string(name) + (before ? "/before" : "/this")).c_str(), fn, before)
                    ->UseManualTime()
                    ->Unit(benchmark::kSecond)
                    ->Iterations(1);
            }
        }
    }
    std::printf("units: glued items (figures in us per item) or exported programmes (ms per programme); "
                "peak_MB is the process's peak resident memory\n");
    PrintLoad("before");
    benchmark::RunSpecifiedBenchmarks();
    PrintLoad("after");
    benchmark::Shutdown();
    return 0;
}
