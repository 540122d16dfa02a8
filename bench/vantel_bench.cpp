#include <cstdio>
#include <cstring>

// Each group of subcommands lives in a file of its own and answers false for a subcommand that
// is not one of its own; add a group by declaring its runner here and listing it in Runners.
namespace vantel::bench {
bool RunStoreBench(int argc, char** argv, int& status);  // store_bench.cpp: store-load, gen
bool RunFileBench(int argc, char** argv, int& status);   // file_bench.cpp
bool RunEditBench(int argc, char** argv, int& status);   // edit_bench.cpp: edit
bool RunSearchBench(int argc, char** argv, int& status); // search_bench.cpp: search, replace-all
} // namespace vantel::bench

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vantel-bench <subcommand> ...\n");
        return 2;
    }
    using TRunner = bool (*)(int, char**, int&);
    // The file group first: its load (through the text-file editor) is the one that counts; the
    // store's own load, straight into a paragraph list, stays as the store's baseline code.
    static const TRunner Runners[] = {
        vantel::bench::RunFileBench,
        vantel::bench::RunStoreBench,
        vantel::bench::RunEditBench,
        vantel::bench::RunSearchBench,
    };
    for (TRunner Run : Runners)
        if (int status = 0; Run(argc, argv, status))
            return status;
    std::fprintf(stderr, "unknown subcommand: %s\n", argv[1]);
    return 2;
}
