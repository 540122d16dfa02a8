#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vantel-bench <subcommand> ...\n");
        return 2;
    }
    std::fprintf(stderr, "unknown subcommand: %s\n", argv[1]);
    return 2;
}
