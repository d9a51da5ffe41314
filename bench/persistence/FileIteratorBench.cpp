// A folder listing of 10000 entries through FNFileIterator (every entry's kind, size and
// extension read), against the host's own listing `ls -f | wc -l` (which reads the
// directory and prints the names, without a status call per entry). The iterator should
// stay within three times the shell pipeline.

#include "bench/persistence/NumberedFiles.h"
#include "persistence/PersistenceRegistration.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kEntries = 10000;

lumetra::bench::NumberedFiles& folder()
{
    // Made once for both benchmarks, removed at exit.
    static lumetra::bench::NumberedFiles entries(0, kEntries - 1, "/Take-%05d.wav");
    return entries;
}

void BM_FNFileIteratorTenThousandEntries(benchmark::State& state)
{
    static bool registered = (lumetra::registerPersistence(), true);
    (void)registered;
    lumetra::FNPath listed(folder().path.c_str(), lumetra::kPathFolder);
    int64_t seen = 0;
    for (auto _ : state) {
        lumetra::FNFileIterator it(&listed);
        int32_t n = 0;
        while (lumetra::FPath* entry = it.next()) {
            benchmark::DoNotOptimize(entry->getName());
            ++n;
        }
        if (n != kEntries)
            state.SkipWithError("the listing missed entries");
        seen += n;
    }
    state.SetItemsProcessed(seen);
}
BENCHMARK(BM_FNFileIteratorTenThousandEntries)->Unit(benchmark::kMillisecond);

void BM_LsFWcTenThousandEntries(benchmark::State& state)
{
    const std::string command = "ls -f '" + folder().path + "' | wc -l";
    int64_t seen = 0;
    for (auto _ : state) {
        std::FILE* pipe = ::popen(command.c_str(), "r");
        long lines = 0;
        if (!pipe || std::fscanf(pipe, "%ld", &lines) != 1) {
            state.SkipWithError("ls -f | wc -l failed");
            if (pipe)
                ::pclose(pipe);
            break;
        }
        ::pclose(pipe);
        seen += lines - 2; // "." and ".."
    }
    state.SetItemsProcessed(seen);
}
BENCHMARK(BM_LsFWcTenThousandEntries)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
