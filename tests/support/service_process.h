// orlamo-service started in the background for a test, on a free loopback port read from its "port: N" line, and
// stopped (SIGTERM) when the object goes unless it has ended by itself.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orlamo::testing {

class ServiceProcess {
public:
    // `args` follow the program name as given (for example {"--quiet", "--port", "0"}). The program's standard
    // error (a line per request it answered, unless --quiet) goes to `errorLog` when one is named.
    explicit ServiceProcess(std::vector<std::string> args, const std::string& errorLog = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // 0 when the program did not start or announced no port within 20 seconds.
    int Port() const { return port_; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

    // The exit code once the program has ended by itself (128 when a signal ended it), or kRunning after `ms`.
    int WaitForExit(int ms);
    static constexpr int kRunning = -1;

private:
    pid_t pid_ = -1;
    int port_ = 0;
    int exitCode_ = kRunning;
};

// What the stand-in's log (its standard error, one line per request) tells: how often each programme was asked
// for, how often the rules, and how many programmes its catalogue has (from the first login's "N new of M").
struct ServiceLog {
    std::map<std::int64_t, int> getprogram;
    int sokr = 0;
    std::int64_t catalogue = -1;

    int GetprogramRequests() const; // all of them, repeats included
};
ServiceLog ReadServiceLog(const std::string& text);

} // namespace orlamo::testing
