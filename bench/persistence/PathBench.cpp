// makeUniqueName among 1000 numbered siblings: the first candidate is taken, so the call
// scans the folder once and lands on the number after the highest.

#include "bench/persistence/NumberedFiles.h"
#include "persistence/PersistenceRegistration.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_MakeUniqueNameAmongThousandSiblings(benchmark::State& state)
{
    static bool registered = (lumetra::registerPersistence(), true);
    (void)registered;
    lumetra::bench::NumberedFiles siblings(1, 1000, "/Take-%02d.wav");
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
