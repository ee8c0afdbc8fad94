// orlamo-service: the local stand-in of the subscription service. Listens on loopback, prints "port: N" once it
// listens, and answers the client's requests from a generated sample catalogue.
#include "platform/clock.h"
#include "service/server.h"
#include "service/service.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace orlamo::service;

constexpr const char* kUsage =
    "usage: orlamo-service [--port N] [--bind ADDR] [--accounts FILE]\n"
    "                      [--channels N] [--days D] [--items I] [--seed S] [--start-date dd.mm.yyyy]\n"
    "                      [--new-version FILE [--announce-new-version] [--section-size BYTES]]\n"
    "                      [--max-requests N] [--read-timeout-ms MS] [--quiet]\n"
    "  --port 0 (the default) takes a free port; the port is printed as \"port: N\".\n"
    "  Without --accounts the demo accounts tv1234 / tvdemo and tv0500 / televizor (shift +2 h) are known.\n"
    "  An accounts file holds \"tvNNNN password [shift]\" lines (Windows-1251 bytes).\n"
    "  The sample data starts on --start-date, by default the Monday of the current week.\n";

volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) {
    gStop = 1;
}

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

long Number(const std::map<std::string, std::string>& values, const std::string& name, long fallback, long min,
            long max) {
    auto it = values.find(name);
    if (it == values.end()) return fallback;
    try {
        std::size_t used = 0;
        const long v = std::stol(it->second, &used);
        if (used == it->second.size() && v >= min && v <= max) return v;
    } catch (const std::exception&) {
    }
    throw UsageError("--" + name + " needs a whole number from " + std::to_string(min) + " to " + std::to_string(max));
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError("cannot read " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

CivilDate MondayOfThisWeek() {
    const std::int64_t days = orlamo::platform::NowSeconds() / 86400;
    return orlamo::platform::CivilFromDays(days -
                                           (orlamo::platform::Weekday(orlamo::platform::CivilFromDays(days)) - 1));
}

int Run(int argc, char** argv) {
    static const std::map<std::string, bool> kOptions = {{"port", true},
                                                         {"bind", true},
                                                         {"accounts", true},
                                                         {"channels", true},
                                                         {"days", true},
                                                         {"items", true},
                                                         {"seed", true},
                                                         {"start-date", true},
                                                         {"new-version", true},
                                                         {"section-size", true},
                                                         {"max-requests", true},
                                                         {"read-timeout-ms", true},
                                                         {"announce-new-version", false},
                                                         {"quiet", false},
                                                         {"help", false}};
    std::map<std::string, std::string> values;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        auto it = word.rfind("--", 0) == 0 ? kOptions.find(word.substr(2)) : kOptions.end();
        if (it == kOptions.end()) throw UsageError("unknown argument " + word);
        if (!it->second) {
            values[it->first] = "1";
        } else {
            if (i + 1 >= argc) throw UsageError(word + " needs a value");
            values[it->first] = argv[++i];
        }
    }
    if (values.count("help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    ServiceConfig config;
    if (auto it = values.find("accounts"); it != values.end()) {
        try {
            config.accounts = ParseAccounts(ReadWholeFile(it->second));
        } catch (const UsageError&) {
            throw;
        } catch (const std::runtime_error& e) {
            throw UsageError(it->second + ": " + e.what());
        }
    }
    SampleOptions sample;
    sample.channels = static_cast<int>(Number(values, "channels", sample.channels, 0, 1000));
    sample.days = static_cast<int>(Number(values, "days", sample.days, 1, 31));
    sample.items = static_cast<int>(Number(values, "items", sample.items, 0, 1000));
    sample.seed = static_cast<std::uint64_t>(Number(values, "seed", 1, 0, 0x7FFFFFFFL));
    sample.startDate = MondayOfThisWeek();
    if (auto it = values.find("start-date"); it != values.end() && !ParseStartDate(it->second, sample.startDate))
        throw UsageError("--start-date needs a date dd.mm.yyyy");
    config.catalogue = GenerateCatalogue(sample);

    if (auto it = values.find("new-version"); it != values.end()) {
        NewVersion nv;
        nv.bytes = ReadWholeFile(it->second);
        nv.announce = values.count("announce-new-version") > 0;
        nv.sectionSize = static_cast<std::size_t>(Number(values, "section-size", 4'000'000, 1, 20'000'000));
        config.newVersion = std::move(nv);
    } else if (values.count("announce-new-version") || values.count("section-size")) {
        throw UsageError("--announce-new-version and --section-size need --new-version FILE");
    }

    ServerOptions options;
    options.port = static_cast<int>(Number(values, "port", 0, 0, 65535));
    if (auto it = values.find("bind"); it != values.end()) options.bind = it->second;
    options.readTimeoutMs = static_cast<int>(Number(values, "read-timeout-ms", 10'000, 1, 3'600'000));
    options.stopFlag = &gStop;
    const long maxRequests = Number(values, "max-requests", 0, 0, 1'000'000'000L);
    const bool quiet = values.count("quiet") > 0;

    struct sigaction sa {};
    sa.sa_handler = OnSignal; // no SA_RESTART: accept() returns and the loop sees the flag
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    const Service service(std::move(config));
    Server server(service, options);
    std::printf("port: %d\n", server.Port());
    std::fflush(stdout);
    if (!quiet) {
        std::fprintf(stderr, "orlamo-service: %zu programmes from %s, listening on %s:%d\n",
                     service.Config().catalogue.programmes.size(),
                     orlamo::platform::FormatDate(sample.startDate).c_str(), options.bind.c_str(), server.Port());
    }
    server.Serve(maxRequests, [quiet](const std::string& line) {
        if (!quiet) std::fprintf(stderr, "orlamo-service: %s\n", line.c_str());
    });
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "orlamo-service: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orlamo-service: %s\n", e.what());
        return 1;
    }
}
