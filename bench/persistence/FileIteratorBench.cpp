// A folder listing of 10000 entries through FNFileIterator (every entry's kind, size and
// extension read), against the host's own listing `ls -f | wc -l` (which reads the
// directory and prints the names, without a status call per entry). The iterator should
// stay within three times the shell pipeline.

#include "persistence/PersistenceRegistration.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kEntries = 10000;

struct TenThousandEntries {
    TenThousandEntries()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path = pattern;
        for (int i = 0; i < kEntries; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/Take-%05d.wav", i);
            std::ofstream(path + name) << "x";
        }
    }
    ~TenThousandEntries()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

TenThousandEntries& folder()
{
    static TenThousandEntries entries;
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
