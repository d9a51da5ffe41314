// A folder of 10,000 files listed by the file dialog's lister (names, kinds, hidden
// entries left out, folders first and the rest in name order) against plain readdir of
// the same folder collecting the same names and kinds unsorted: what the lister adds
// is its order.

#include "bench/persistence/NumberedFiles.h"
#include "platform/dialogs/FolderListing.h"

#include <benchmark/benchmark.h>

#include <dirent.h>

#include <string>
#include <vector>

namespace {

constexpr int kEntries = 10000;

lumetra::bench::NumberedFiles& folder()
{
    // Made once for both benchmarks, removed at exit.
    static lumetra::bench::NumberedFiles entries(0, kEntries - 1, "/Take-%05d.mid");
    return entries;
}

void BM_DialogListerTenThousandFiles(benchmark::State& state)
{
    std::vector<lumetra::dialogs::FolderEntry> entries;
    std::string error;
    int64_t seen = 0;
    for (auto _ : state) {
        if (!lumetra::dialogs::listFolder(folder().path, entries, error) || entries.size() != size_t(kEntries)) {
            state.SkipWithError("the lister missed entries");
            break;
        }
        benchmark::DoNotOptimize(entries.data());
        seen += int64_t(entries.size());
    }
    state.SetItemsProcessed(seen);
}
BENCHMARK(BM_DialogListerTenThousandFiles)->Unit(benchmark::kMillisecond);

void BM_ReaddirTenThousandFiles(benchmark::State& state)
{
    std::vector<lumetra::dialogs::FolderEntry> entries;
    int64_t seen = 0;
    for (auto _ : state) {
        entries.clear();
        DIR* dir = ::opendir(folder().path.c_str());
        if (!dir) {
            state.SkipWithError("opendir failed");
            break;
        }
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                entries.push_back(lumetra::dialogs::FolderEntry{entry->d_name, entry->d_type == DT_DIR});
        ::closedir(dir);
        if (entries.size() != size_t(kEntries)) {
            state.SkipWithError("readdir missed entries");
            break;
        }
        benchmark::DoNotOptimize(entries.data());
        seen += int64_t(entries.size());
    }
    state.SetItemsProcessed(seen);
}
BENCHMARK(BM_ReaddirTenThousandFiles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
