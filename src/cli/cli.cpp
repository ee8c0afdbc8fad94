// orlamo-cli command dispatch.
#include "cli/cli.h"

#include <cstdio>
#include <string_view>

namespace orlamo::cli {

namespace {

void PrintUsage(std::FILE* out) {
    std::fputs("usage: orlamo-cli COMMAND [OPTIONS]\n"
               "Reads Windows-1251 text on stdin and writes it on stdout.\n",
               out);
}

} // namespace

int Run(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    std::string_view cmd = argv[1];
    if (cmd == "--help" || cmd == "help") {
        PrintUsage(stdout);
        return 0;
    }
    std::fprintf(stderr, "orlamo-cli: unknown command '%s'\n", argv[1]);
    return 2;
}

} // namespace orlamo::cli
