// The private Firebird server as a child of the test process.
#include "support/firebird_server.h"

#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <random>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orlamo::testing {

namespace fs = std::filesystem;

namespace {

// Starts a private server through a shell script, waits until its port accepts a connection, and
// later stops, pauses or kills it by signal. pid_ carries the state: it is above 0 while there is
// a child still to be reaped, and every path that reaps it sets it back to -1, so no signal goes
// to a process number the system may have given away. StartOn does the work for both the
// constructor and Restart, while Stop and Kill are the two ways to an ended child. The password is
// made once per object and handed over again at each start.
constexpr int kStartAttempts = 3;
constexpr auto kStartDeadline = std::chrono::seconds(60);
constexpr auto kStopGrace = std::chrono::seconds(10);

// The alphabet has 32 characters, l, o, 0 and 1 being left out as easily confused. sizeof counts
// the closing null too, hence the 33 - 1 in the index.
std::string MadeUpPassword() {
    std::random_device random;
    static constexpr char kLetters[] = "abcdefghijkmnpqrstuvwxyz23456789";
    std::string out;
    for (int i = 0; i < 16; ++i)
        out += kLetters[random() % (sizeof kLetters - 1)];
    return out;
}

// One blocking connect to loopback, closed at once. It shows only that something listens on the
// port, so StartOn first checks that its own child is still running.
bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

} // namespace

FirebirdServer::FirebirdServer() : password_(MadeUpPassword()) {
    for (int attempt = 0; attempt < kStartAttempts && !Started(); ++attempt) {
        int port = UnusedLoopbackPort();
        // 3050 is Firebird's usual port, which an installed server may use, so that number is
        // drawn again.
        if (port == 3050) port = UnusedLoopbackPort();
        if (StartOn(port)) return;
        // The port was taken in between (the server ends at once then), or the server cannot run at all: the
        // log says which. Another port, from scratch.
        failure_ = "the server did not start on port " + std::to_string(port) + ":\n" + Log();
    }
}

FirebirdServer::~FirebirdServer() {
    Stop();
}

// The folder is named after the port, so Restart, which passes the same port, comes back to the
// same folder, while a new attempt on another port gets a new one. On failure no child is left
// behind.
bool FirebirdServer::StartOn(int port) {
    const fs::path folder = dir_ / ("server-" + std::to_string(port));
    const std::string script = (SourceDir() / "tools" / "private_firebird.sh").string();
    const std::string log = (dir_ / "server.log").string();
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // A test program that dies takes its server with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died between fork and prctl, the death signal would never come; a changed
        // parent number reveals that case.
        if (getppid() != parent) _exit(127);
        dup2(in[0], 0);
        // Appending keeps the output of earlier attempts and of the time before a Restart in the
        // one log. dup2 clears close-on-exec on the copies, so descriptors 0 to 2 survive the
        // exec.
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        // The server runs with its own root and lock folder; the script sets them.
        unsetenv("FIREBIRD");
        unsetenv("FIREBIRD_LOCK");
        execl("/bin/bash", "bash", script.c_str(), folder.c_str(), std::to_string(port).c_str(),
              static_cast<char*>(nullptr));
        // Reached only when bash could not be run. _exit skips the exit handlers and stream
        // buffers copied from the test process.
        _exit(127);
    }
    close(in[0]);
    // The password goes through standard input, so it does not show in the process list. The 17
    // bytes fit into the pipe's buffer, so the write need not wait for the script to read.
    const std::string line = password_ + "\n";
    const bool written = write(in[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(in[1]);
    pid_ = pid;
    port_ = port;
    const auto deadline = std::chrono::steady_clock::now() + kStartDeadline;
    while (written && std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) { // ended: it will not listen
            pid_ = -1;
            break;
        }
        if (Accepts(port)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Ends a child that never accepted within the deadline or did not get its password; after an
    // early end pid_ is -1 and this does nothing.
    Stop();
    return false;
}

std::string FirebirdServer::Location(const fs::path& file) const {
    return "127.0.0.1/" + std::to_string(port_) + ":" + file.string();
}

// The counter goes up before use, so the folders are data-1, data-2 and so on, and no two calls
// share one.
fs::path FirebirdServer::NewDataFolder() {
    const fs::path folder = dir_ / ("data-" + std::to_string(++folders_));
    fs::create_directories(folder);
    return folder;
}

std::string FirebirdServer::Log() const {
    return fs::exists(dir_ / "server.log") ? ReadFile(dir_ / "server.log") : std::string();
}

void FirebirdServer::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    kill(pid_, SIGCONT); // a paused server ends too
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    while (waitpid(pid_, nullptr, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
}

// SIGKILL also ends a paused server, so the wait needs neither SIGCONT nor a deadline.
void FirebirdServer::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void FirebirdServer::Pause() {
    if (pid_ > 0) kill(pid_, SIGSTOP);
}

void FirebirdServer::Resume() {
    if (pid_ > 0) kill(pid_, SIGCONT);
}

// The old process must be reaped first, because it holds the port and the folder that the new one
// takes over.
bool FirebirdServer::Restart() {
    Kill();
    const int port = port_;
    if (StartOn(port)) return true;
    failure_ = "the server did not start again on port " + std::to_string(port) + ":\n" + Log();
    return false;
}

// The death signal set in StartOn follows the thread that forked, so the first call should come
// from a thread that lives as long as the server is needed.
FirebirdServer& SharedFirebirdServer() {
    static FirebirdServer server;
    return server;
}

} // namespace orlamo::testing
