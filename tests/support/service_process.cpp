// orlamo-service as a background process of a test.
#include "support/service_process.h"

#include "support/test_support.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs the service binary as a child, learns its port from the first line of its standard output,
// and turns its log text into counts. The constructor blocks until that line, end of file or a
// timeout, and leaves the port at 0 when none was announced. exitCode_ stays kRunning until
// WaitForExit has reaped the child, which tells the destructor whether there is still a process to
// end.
extern char** environ;

namespace orlamo::testing {

ServiceProcess::ServiceProcess(std::vector<std::string> args, const std::string& errorLog) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (!errorLog.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Nothing else of ours: an inherited descriptor of a store's file would keep its lock after the test detaches.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const std::string program = (BinDir() / "orlamo-service").string();
    args.insert(args.begin(), program);
    // The pointers lead into the strings of args, so args must not change between here and the
    // spawn; the program name is therefore inserted before.
    std::vector<char*> argv;
    for (std::string& w : args)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, a child that ends without a port line gives
    // end of file instead of a full timeout.
    close(out[1]);
    std::string line;
    char c;
    pollfd p{out[0], POLLIN, 0};
    // Reading byte by byte takes nothing beyond the first newline. The 20000 ms count anew for
    // each byte.
    while (pid_ > 0 && poll(&p, 1, 20000) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    // "port: 40213" gives 40213, the prefix being 6 characters long.
    if (line.rfind("port: ", 0) == 0) port_ = std::stoi(line.substr(6));
}

ServiceProcess::~ServiceProcess() {
    if (pid_ > 0 && exitCode_ == kRunning) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

// Looks every 20 ms, and at least once even for 0: with 100 it looks at 0, 20, 40, 60, 80 and 100.
// Once the child is reaped, later calls return the stored code without waiting.
int ServiceProcess::WaitForExit(int ms) {
    for (int waited = 0; pid_ > 0 && exitCode_ == kRunning && waited <= ms; waited += 20) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_)
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exitCode_;
}

int ServiceLog::GetprogramRequests() const {
    int n = 0;
    for (const auto& [key, times] : getprogram)
        n += times;
    return n;
}

// The offsets are the lengths of the searched words: " getprogram " has 12 characters and " new of
// " has 8, so "3 new of 120" gives 120. Only the first such line sets the catalogue, since it
// starts below 0.
ServiceLog ReadServiceLog(const std::string& text) {
    ServiceLog log;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (const auto at = line.find(" getprogram "); at != std::string::npos)
            ++log.getprogram[std::stoll(line.substr(at + 12))];
        if (line.find(" sokr,") != std::string::npos) ++log.sokr;
        if (const auto at = line.find(" new of "); at != std::string::npos && log.catalogue < 0)
            log.catalogue = std::stoll(line.substr(at + 8));
    }
    return log;
}

} // namespace orlamo::testing
