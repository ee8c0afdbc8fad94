// orlamo-sign: appends the maker's signature trailer to a release executable.
#include <cstdio>

int main() {
    std::fputs("usage: orlamo-sign KEY.pem FILE\n", stderr);
    return 2;
}
