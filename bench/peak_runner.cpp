// Runs one program and writes its peak resident memory (kB) to a file: peak_runner REPORT PROGRAM [ARGUMENT...].
// The kernel's account of a process's peak starts from the memory of the process that started it (it keeps the larger
// of the two across exec), so a large benchmark cannot ask for it directly; this small, statically linked process
// starts the program instead. Exits with the program's status, 127 when it cannot be started.
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: peak_runner REPORT PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) return 127;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return 127;
    if (FILE* report = std::fopen(argv[1], "w")) {
        std::fprintf(report, "%ld\n", usage.ru_maxrss);
        std::fclose(report);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
