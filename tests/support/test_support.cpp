// Shared test fixtures.
#include "test_support.h"

#include "platform/program_version.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <openssl/evp.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orlamo::testing {

// Helpers that give a test its own folder, file system or environment variable and undo them on
// destruction, plus functions that read, write and fingerprint files and run programs. A temporary
// folder counts as made only when create_directory really created it; a name that exists already
// leads to another random one, up to 100 times. RunProgram is the core for child processes: it
// feeds input and collects both outputs in one poll loop, and RunProgramWritingTo goes through it
// by way of a shell.
TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() / ("orlamo-test-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(p, ec)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// Mounting usually needs privileges the test may lack, so a refusal is kept as text in why_ rather
// than thrown. For 65536 bytes the options read "size=65536,mode=0700".
SmallFileSystem::SmallFileSystem(std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
        mounted_ = true;
    } else {
        why_ = std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
    }
}

SmallFileSystem::~SmallFileSystem() {
    // MNT_DETACH takes the mount out of the tree even while a file in it is open. This happens
    // before the members are destroyed, so the folder is an ordinary one again by then.
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
}

// The old value is copied before setenv, which may invalidate the pointer from getenv. hadOld_
// tells a variable that was set but empty from one that was not set, so the destructor restores
// either state exactly.
ScopedVariable::ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* v = std::getenv(name)) {
        old_ = v;
        hadOld_ = true;
    }
    setenv(name, value.c_str(), 1);
}

ScopedVariable::~ScopedVariable() {
    if (hadOld_) {
        setenv(name_, old_.c_str(), 1);
    } else {
        unsetenv(name_);
    }
}

fs::path BinDir() {
    return ORLAMO_BIN_DIR;
}
fs::path SourceDir() {
    return ORLAMO_SOURCE_DIR;
}
fs::path TestDataDir() {
    return ORLAMO_TEST_DATA_DIR;
}
fs::path TestPrivateKey() {
    return ORLAMO_TEST_PRIVATE_KEY;
}

// One more part at the end makes a dotted version newer: "2.4" would become "2.4.1".
std::string NewerVersion() {
    return std::string(platform::kProgVersion) + ".1";
}

// The first executable match in PATH order wins, as in a shell. Empty entries are skipped, an
// unset PATH falls back to the two usual folders, and an empty path means not found.
fs::path FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::filesystem::path p = fs::path(dir) / name;
        if (!dir.empty() && ::access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

// Binary mode keeps every byte as it is. An empty file gives an empty string; only a file that
// cannot be opened throws.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + p.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Gives a short text to compare and print instead of the whole content: the size, then 64 hex
// digits for the 32 digest bytes. Each byte gives its high half first, so 0xA7 becomes "a7".
std::string Fingerprint(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    static const char kHex[] = "0123456789abcdef";
    std::string text = std::to_string(bytes.size()) + " bytes, SHA-256 ";
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0F];
    }
    return text;
}

// A missing file gets a value of its own, so comparing before and after also notices a file that
// appeared or vanished.
std::string FileFingerprint(const fs::path& p) {
    std::error_code ec;
    if (!fs::exists(p, ec)) return "missing";
    return Fingerprint(ReadFile(p));
}

RunResult RunProgram(const fs::path& program, const std::vector<std::string>& args, const std::string& input) {
    // A program may end without reading its input (a usage answer, a refusal): the write to its closed pipe fails
    // with EPIPE here instead of ending the test process with SIGPIPE. The program itself keeps the default.
    static const bool pipeSignalIgnored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)pipeSignalIgnored;
    int in[2], out[2], err[2];
    // Close-on-exec leaves the program only its three dup2 copies. If it inherited the write end
    // of its own input, it would never see end of file there.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        std::vector<char*> argv;
        std::string prog = program.string();
        argv.push_back(prog.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(prog.c_str(), argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    RunResult r;
    size_t written = 0;
    int inFd = in[1];
    // Without input the pipe is closed at once, so a program that reads gets end of file instead
    // of waiting.
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    } else {
        // A blocking write of input larger than the pipe could hang both sides, the program being
        // stuck on output that nobody reads.
        fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    // Reads until the program has ended and its pipes are drained. A program that leaves a detached process
    // behind (which keeps the pipes open) is done when it exits itself.
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    fcntl(err[0], F_SETFL, O_NONBLOCK);
    bool outOpen = true, errOpen = true, exited = false;
    int status = 0;
    char buf[65536];
    // Takes all that is there now. Only a read of 0 marks the pipe as closed; an error, such as
    // nothing to read yet, leaves it open for the next round.
    auto drain = [&](int fd, std::string& to, bool& open) {
        for (;;) {
            ssize_t got = read(fd, buf, sizeof buf);
            if (got > 0) {
                to.append(buf, static_cast<size_t>(got));
                continue;
            }
            if (got == 0) open = false;
            return;
        }
    };
    while (outOpen || errOpen) {
        pollfd fds[3];
        int n = 0;
        if (outOpen) fds[n++] = {out[0], POLLIN, 0};
        if (errOpen) fds[n++] = {err[0], POLLIN, 0};
        if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
        // The 50 ms limit lets the loop come round to waitpid even when a detached process keeps
        // the pipes open and silent.
        if (poll(fds, n, 50) < 0 && errno != EINTR) break;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == inFd) {
                ssize_t w = write(inFd, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                // A failed write means that the program no longer reads, so the rest of the input
                // is dropped and the run goes on.
                if (w < 0 || written == input.size()) {
                    close(inFd);
                    inFd = -1;
                }
            } else if (fds[i].fd == out[0]) {
                drain(out[0], r.out, outOpen);
            } else {
                drain(err[0], r.err, errOpen);
            }
        }
        if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
        // What the program wrote before it ended is still in the pipes, so one last drain after
        // the exit collects it.
        if (exited) {
            if (outOpen) drain(out[0], r.out, outOpen);
            if (errOpen) drain(err[0], r.err, errOpen);
            break;
        }
    }
    if (inFd >= 0) close(inFd);
    close(out[0]);
    close(err[0]);
    // Both outputs can be closed while the program still runs; then this waits for its end.
    if (!exited) waitpid(pid, &status, 0);
    // A signal shows as 128 plus its number, as in a shell: SIGKILL, 9, gives 137. 127 can also
    // mean that execv failed.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

RunResult RunProgramWritingTo(const fs::path& output, const fs::path& program, const std::vector<std::string>& args,
                              const std::string& input) {
    // After "sh", which becomes $0, the output path is $1; shift leaves the program and its
    // arguments in "$@", so none of them needs quoting. exec replaces the shell, so the exit code
    // is the program's own, and the result's out stays empty because standard output goes to the
    // file.
    std::vector<std::string> shellArgs = {"-c", "f=$1; shift; exec \"$@\" > \"$f\"", "sh", output.string(),
                                          program.string()};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return RunProgram("/bin/sh", shellArgs, input);
}

} // namespace orlamo::testing
