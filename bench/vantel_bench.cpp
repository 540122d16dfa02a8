#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "store/block_pool.h"

// Each group of subcommands lives in a file of its own and answers false for a subcommand that
// is not one of its own; add a group by declaring its runner here and listing it in Runners.
namespace vantel::bench {
bool RunStoreBench(int argc, char** argv, int& status);  // store_bench.cpp: store-load, gen
bool RunFileBench(int argc, char** argv, int& status);   // file_bench.cpp
bool RunEditBench(int argc, char** argv, int& status);   // edit_bench.cpp: edit
bool RunSearchBench(int argc, char** argv, int& status); // search_bench.cpp: search, replace-all
bool RunPanesBench(int argc, char** argv, int& status);  // panes_bench.cpp: panes
bool RunUtf8Bench(int argc, char** argv, int& status);   // utf8_bench.cpp: gen --utf8, utf8-type
bool RunCharsBench(int argc, char** argv, int& status);  // chars_bench.cpp: chars-type
} // namespace vantel::bench

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vantel-bench <subcommand> ...\n");
        return 2;
    }
    // How the store's pool has its pages (plain, huge or populate), for measuring which wins on
    // a machine: VANTEL_BENCH_PAGING=huge vantel-bench load FILE.
    if (const char* paging = std::getenv("VANTEL_BENCH_PAGING")) {
        using vantel::TBlockPool;
        const std::string_view mode = paging;
        TBlockPool::SetDefaultPaging(mode == "huge"       ? TBlockPool::TPaging::Huge
                                     : mode == "populate" ? TBlockPool::TPaging::Populate
                                                          : TBlockPool::TPaging::Plain);
    }
    using TRunner = bool (*)(int, char**, int&);
    // The file group first: its load (through the text-file editor) is the one that counts; the
    // store's own load, straight into a paragraph list, stays as the store's baseline code.
    static const TRunner Runners[] = {
        vantel::bench::RunUtf8Bench,  vantel::bench::RunFileBench,   vantel::bench::RunStoreBench,
        vantel::bench::RunEditBench,  vantel::bench::RunSearchBench, vantel::bench::RunPanesBench,
        vantel::bench::RunCharsBench,
    };
    for (TRunner Run : Runners)
        if (int status = 0; Run(argc, argv, status))
            return status;
    std::fprintf(stderr, "unknown subcommand: %s\n", argv[1]);
    return 2;
}
