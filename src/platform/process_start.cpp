// Detached start by a double fork: the middle process starts a new session, forks the program and leaves at
// once, so the program is adopted by init. A close-on-exec pipe carries an errno back from the program's side
// when chdir or exec fails; end of file without data means exec succeeded. Between fork and exec only
// async-signal-safe calls are made.
#include "platform/process_start.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orlamo::platform {

namespace {

// Closes every descriptor from 3 up, except `keep`.
void CloseDescriptorsExcept(int keep, long maxFd) {
#ifdef SYS_close_range
    bool ok = true;
    if (keep > 3) ok = syscall(SYS_close_range, 3u, static_cast<unsigned>(keep - 1), 0u) == 0;
    if (ok && syscall(SYS_close_range, static_cast<unsigned>(keep + 1), ~0u, 0u) == 0) return;
#endif
    for (long fd = 3; fd < maxFd; ++fd) {
        if (fd != keep) close(static_cast<int>(fd));
    }
}

[[noreturn]] void Fail(int pipeFd) {
    int e = errno;
    ssize_t ignored = write(pipeFd, &e, sizeof e);
    (void)ignored;
    _exit(127);
}

} // namespace

bool StartDetached(const std::string& path, const std::vector<std::string>& args, const std::string& workingDir) {
    // Everything the child needs is prepared before fork.
    std::vector<std::string> argvStore;
    argvStore.reserve(args.size() + 1);
    argvStore.push_back(path);
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    rlimit lim{};
    long maxFd = getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY
                     ? static_cast<long>(std::min<rlim_t>(lim.rlim_cur, 1 << 20))
                     : 65536;

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;

    pid_t middle = fork();
    if (middle < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (middle == 0) {
        close(report[0]);
        setsid();
        pid_t program = fork();
        if (program < 0) Fail(report[1]);
        if (program > 0) _exit(0);

        // The program's side.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig)
            sigaction(sig, &dfl, nullptr);
        // Like a program the shell opens, it reads and writes nowhere: a pipe we were given may close when we
        // end, and its first warning would then kill it (SIGPIPE).
        int devNull = open("/dev/null", O_RDWR);
        if (devNull < 0) Fail(report[1]);
        for (int fd = 0; fd <= 2; ++fd) {
            if (devNull != fd && dup2(devNull, fd) < 0) Fail(report[1]);
        }
        if (devNull > 2) close(devNull);
        CloseDescriptorsExcept(report[1], maxFd);
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) Fail(report[1]);
        execv(argv[0], argv.data());
        Fail(report[1]);
    }

    close(report[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int childErrno = 0;
    ssize_t n;
    while ((n = read(report[0], &childErrno, sizeof childErrno)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    return n == 0;
}

} // namespace orlamo::platform
