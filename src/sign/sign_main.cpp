// orlamo-sign: appends the maker's signature trailer to a release executable (replacing one already there).
// The private key is read from a file given on the command line and is never kept in the source tree.
#include "platform/code_signature.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: orlamo-sign KEY.pem FILE\n", stderr);
        return 2;
    }
    std::string error;
    if (!orlamo::platform::SignFile(argv[2], argv[1], &error)) {
        std::fprintf(stderr, "orlamo-sign: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
