// Whole-process speed of orlamo-cli's text commands against the usual Unix tools doing the same kind of work on
// the same generated schedule text (at least 30 MB, read from a file on stdin, written to /dev/null). Each program
// runs several times, the candidates taking turns so that a change in the machine's load hits them alike; the table
// gives the best and the median wall time, the ratios of the medians, and each program's peak memory (the most
// resident memory any of its runs reached, as peak_runner, which starts every run, reports it).
//
//   cli_compare_bench [--runs N] [--mb N]
#include "schedule_gen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Program {
    std::string label;             // what the table shows (UTF-8)
    std::vector<std::string> argv; // the real arguments (Windows-1251 bytes where the text is Russian)
    std::vector<double> ms;        // wall time of each run
    long peakKb = 0;               // the highest peak resident memory of its runs
};

struct Run {
    double ms = 0;   // wall time
    long peakKb = 0; // peak resident memory of the process (ru_maxrss)
};

// Where peak_runner leaves the peak memory of each run.
fs::path g_report;

// Runs `p` once through peak_runner with stdin from `in` and stdout to `out` under LC_ALL=C (byte semantics for sed
// and perl); returns the wall time in milliseconds from the spawn to the end of the wait (the runner's own start, a
// small static program, is in it for every candidate alike) and the program's peak memory.
Run RunOnce(const Program& p, const std::string& in, const std::string& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> env = {"LC_ALL=C"};
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    std::vector<char*> argv, envp;
    const std::string runner = (fs::path(ORLAMO_BIN_DIR) / "peak_runner").string(), report = g_report.string();
    argv.push_back(const_cast<char*>(runner.c_str()));
    argv.push_back(const_cast<char*>(report.c_str()));
    for (const auto& a : p.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    int status = 0;
    if (!failed) waitpid(pid, &status, 0);
    const auto stop = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start " + p.argv[0] + ": " + std::strerror(failed));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(p.label + " failed");
    long peakKb = 0;
    if (std::FILE* f = std::fopen(report.c_str(), "r")) {
        if (std::fscanf(f, "%ld", &peakKb) != 1) peakKb = 0;
        std::fclose(f);
    }
    return {std::chrono::duration<double, std::milli>(stop - start).count(), peakKb};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

double Best(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

std::string ReadFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Every candidate once per round, `runs` rounds; one untimed round first warms the page cache and the binaries.
void Measure(std::vector<Program>& programs, const std::string& in, int runs) {
    for (auto& p : programs)
        RunOnce(p, in, "/dev/null");
    for (int r = 0; r < runs; ++r) {
        for (auto& p : programs) {
            const Run run = RunOnce(p, in, "/dev/null");
            p.ms.push_back(run.ms);
            p.peakKb = std::max(p.peakKb, run.peakKb);
        }
    }
}

// `label` padded with blanks to `width` characters (UTF-8: continuation bytes take no room).
std::string Padded(const std::string& label, std::size_t width) {
    const auto chars = static_cast<std::size_t>(std::count_if(
        label.begin(), label.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    return label + std::string(chars < width ? width - chars : 0, ' ');
}

void PrintTable(const char* title, const std::vector<Program>& programs) {
    std::printf("\n%s\n  %s %9s %9s %9s\n", title, Padded("command", 78).c_str(), "best ms", "median ms", "peak MB");
    for (const auto& p : programs) {
        std::printf("  %s %9.1f %9.1f %9.1f\n", Padded(p.label, 78).c_str(), Best(p.ms), Median(p.ms),
                    static_cast<double>(p.peakKb) / 1024);
    }
}

// Prints how many times faster `ours` is than `peer` (medians, and best against best) and whether `goal` is met.
void PrintRatio(const char* what, const Program& ours, const Program& peer, double goal) {
    const double median = Median(peer.ms) / Median(ours.ms);
    const double best = Best(peer.ms) / Best(ours.ms);
    std::printf("  ratio %-40s median %6.1fx  best %6.1fx  (goal >= %.0fx: %s)\n", what, median, best, goal,
                median >= goal ? "met" : "NOT met");
}

// Prints how many times as long as `floor` (reading and writing alone) `ours` takes, and whether that is at most
// `goal`.
void PrintCost(const char* what, const Program& ours, const Program& floor, double goal) {
    const double median = Median(ours.ms) / Median(floor.ms);
    const double best = Best(ours.ms) / Best(floor.ms);
    std::printf("  time  %-40s median %6.1fx  best %6.1fx  (goal <= %.0fx: %s)\n", what, median, best, goal,
                median <= goal ? "met" : "NOT met");
}

// Prints the peak memory of `ours` and whether it stays within `goalMb`.
void PrintPeak(const Program& ours, double goalMb) {
    const double mb = static_cast<double>(ours.peakKb) / 1024;
    std::printf("  peak memory of %-33s %6.1f MB  (goal <= %.0f MB: %s)\n", ours.label.substr(0, 33).c_str(), mb,
                goalMb, mb <= goalMb ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv) {
    int runs = 7;
    std::size_t megabytes = 32;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--mb") == 0) megabytes = std::max(30, std::atoi(argv[i + 1]));
    }
    const fs::path cli = fs::path(ORLAMO_BIN_DIR) / "orlamo-cli";
    char pattern[] = "/tmp/orlamo-cli-compare-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    g_report = dir / "peak.txt";
    const std::string input = (dir / "schedule.txt").string();
    {
        const std::string text = orlamo::bench::GenerateScheduleText(megabytes << 20);
        std::ofstream(input, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
        std::printf("input: %zu bytes of generated schedule text, %d timed runs each\n", text.size(), runs);
    }

    int rc = 0;
    try {
        // Time rewrite. The sed expression rewrites the first "h:mm"/"hh.mm" of each line with a '.' separator;
        // it does less than normalize (no hour shift, no zero strip, no seconds, no dates left alone), so it is the
        // cheaper peer. A fuller rewrite (every time of the line, the zero strip and the seconds) is shown beside it.
        std::vector<Program> times = {
            {"orlamo-cli normalize --shift 2", {cli.string(), "normalize", "--shift", "2"}, {}},
            {"sed -E 's/([0-9]{1,2})[:.]([0-9]{2})/\\1.\\2/'",
             {"sed", "-E", "s/([0-9]{1,2})[:.]([0-9]{2})/\\1.\\2/"},
             {}},
            {"sed -E 's/(^|[^0-9.:])0?([0-9]{1,2})[:.]([0-9]{2})(:[0-9]{2})?/\\1\\2.\\3/g'",
             {"sed", "-E", "s/(^|[^0-9.:])0?([0-9]{1,2})[:.]([0-9]{2})(:[0-9]{2})?/\\1\\2.\\3/g"},
             {}},
            {"cat (reading and writing alone)", {"cat"}, {}},
        };
        Measure(times, input, runs);
        PrintTable("Time rewrite (LC_ALL=C)", times);
        PrintRatio("normalize vs sed (one substitution)", times[0], times[1], 40);
        PrintRatio("normalize vs sed (fuller rewrite)", times[0], times[2], 40);
        PrintCost("normalize against cat", times[0], times[3], 2);
        PrintPeak(times[0], 64);

        // "Х/ф ^~" -> "Фильм ^1" on the whole file as one subject; sed and perl do the same substitution line by
        // line, and all three outputs are checked to be the same bytes before timing.
        const std::string film = "\xD5/\xF4 ";                // "Х/ф "
        const std::string filmWord = "\xD4\xE8\xEB\xFC\xEC "; // "Фильм "
        std::vector<Program> pattern = {
            {"orlamo-cli pattern 'Х/ф ^~' 'Фильм ^1'", {cli.string(), "pattern", film + "^~", filmWord + "^1"}, {}},
            {"sed 's/Х\\/ф \\([^\\r]*\\)/Фильм \\1/g'",
             {"sed", "s/" + film.substr(0, 1) + "\\/" + film.substr(2) + "\\([^\r]*\\)/" + filmWord + "\\1/g"},
             {}},
            {"perl -pe 's/Х\\/ф ([^\\r\\n]*)/Фильм $1/g'",
             {"perl", "-pe", "s/" + film.substr(0, 1) + "\\/" + film.substr(2) + "([^\\r\\n]*)/" + filmWord + "$1/g"},
             {}},
        };
        std::string expected;
        for (std::size_t k = 0; k < pattern.size(); ++k) {
            const fs::path out = dir / ("pattern-" + std::to_string(k) + ".txt");
            RunOnce(pattern[k], input, out.string());
            const std::string got = ReadFile(out);
            fs::remove(out);
            if (k == 0) expected = got;
            if (got != expected) throw std::runtime_error(pattern[k].label + " gives other bytes than orlamo-cli");
        }
        Measure(pattern, input, runs);
        PrintTable("Pattern replacement, whole input as one subject (LC_ALL=C)", pattern);
        PrintRatio("pattern vs sed", pattern[0], pattern[1], 5);
        PrintRatio("pattern vs perl", pattern[0], pattern[2], 5);
        const Program& faster = Median(pattern[1].ms) <= Median(pattern[2].ms) ? pattern[1] : pattern[2];
        PrintRatio("pattern vs the faster of sed and perl", pattern[0], faster, 5);
        PrintPeak(pattern[0], 64);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cli_compare_bench: %s\n", e.what());
        rc = 1;
    }
    fs::remove_all(dir);
    return rc;
}
