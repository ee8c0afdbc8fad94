// orlamo-sign: appends the maker's signature trailer to a release executable (replacing one already there).
// The private key is read from a file given on the command line and is never kept in the source tree. The trailer
// signs the version of this very source (the one the program reports to the service) unless --version names
// another; a program accepts only an update signed with a version newer than its own.
#include "platform/code_signature.h"
#include "platform/program_version.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    std::string version = orlamo::platform::kProgVersion;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version" && i + 1 < argc)
            version = argv[++i];
        else if (arg.rfind("--version=", 0) == 0)
            version = arg.substr(10);
        else
            files.emplace_back(arg);
    }
    if (files.size() != 2) {
        std::fprintf(stderr,
                     "usage: orlamo-sign [--version V] KEY.pem FILE\n"
                     "  V: the version the file is signed as (default %s, this source's version)\n",
                     orlamo::platform::kProgVersion);
        return 2;
    }
    std::string error;
    if (!orlamo::platform::SignFile(files[1], files[0], version, &error)) {
        std::fprintf(stderr, "orlamo-sign: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
