// orlamo-service: the local stand-in of the subscription service.
#include <cstdio>

int main() {
    std::fputs("orlamo-service: not built yet\n", stderr);
    return 1;
}
