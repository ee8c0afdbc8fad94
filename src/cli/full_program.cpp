// How orlamo-cli and orlamo-cli-full find each other.
#include "cli/full_program.h"

#include "platform/exe_path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace orlamo::cli {

int HandToFullProgram(char** argv, const std::string& name) {
    const std::string dir = platform::ExeDir();
    const std::string path = dir + ORLAMO_CLI_FULL_FROM_CLI + ORLAMO_CLI_FULL_NAME;
    // execv comes back only on failure, so reaching the message below means no start; errno is
    // consulted only if execv was tried.
    if (!dir.empty()) execv(path.c_str(), argv);
    std::fprintf(stderr, "orlamo-cli %s: cannot start %s: %s\n", name.c_str(), path.c_str(),
                 dir.empty() ? "the program's own folder is unknown" : std::strerror(errno));
    return 1;
}

std::string CliDir() {
    const std::string dir = platform::ExeDir();
    // An unknown folder stays empty; appending the relative part would yield a path that depends
    // on the current directory.
    if (dir.empty()) return dir;
    // Folds ".." by text alone, without touching the disk: "/usr/lib/x/" plus "../../bin/" would
    // give "/usr/bin/".
    return std::filesystem::path(dir + ORLAMO_CLI_FROM_CLI_FULL).lexically_normal().string();
}

} // namespace orlamo::cli
