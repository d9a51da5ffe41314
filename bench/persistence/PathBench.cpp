// makeUniqueName among 1000 numbered siblings: the first candidate is taken, so the call
// scans the folder once and lands on the number after the highest.

#include "persistence/PersistenceRegistration.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Siblings {
    Siblings()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path = pattern;
        for (int i = 1; i <= 1000; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/Take-%02d.wav", i);
            std::ofstream(path + name) << "x";
        }
    }
    ~Siblings()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

void BM_MakeUniqueNameAmongThousandSiblings(benchmark::State& state)
{
    static bool registered = (lumetra::registerPersistence(), true);
    (void)registered;
    Siblings siblings;
    const std::string start = siblings.path + "/Take-01.wav";
    for (auto _ : state) {
        lumetra::FNPath path(start.c_str(), lumetra::kPathFile);
        path.makeUniqueName();
        benchmark::DoNotOptimize(path.getName());
    }
}
BENCHMARK(BM_MakeUniqueNameAmongThousandSiblings)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
