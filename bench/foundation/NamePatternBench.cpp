// The wildcard matcher of the searches against fnmatch(3) over the same 10,000 file names
// and five patterns (both by case; fnmatch's "?" is exactly one character, ours zero or
// one, which costs it nothing extra), and the matcher's cost over growing texts for a
// pattern that backtracking makes exponential: it must grow linearly.

#include "foundation/text/CmRegularExpression.h"

#include <benchmark/benchmark.h>

#include <fnmatch.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using lumetra::CmRegularExpression;

const char* const kPatterns[] = {"*drum*", "take?.wav", "*.wav", "Kick*", "*a*e*o*"};

const std::vector<std::string>& names()
{
    static const std::vector<std::string> list = [] {
        const char* const words[] = {"Kick", "Snare", "drum", "take", "Loop", "bass", "Vocal", "pad", "hat", "fx"};
        const char* const extensions[] = {".wav", ".aif", ".mid", ".npr", ""};
        std::mt19937 random(143);
        std::vector<std::string> out;
        char number[16];
        for (int i = 0; i < 10000; ++i) {
            std::string name = words[random() % 10];
            name += ' ';
            name += words[random() % 10];
            std::snprintf(number, sizeof number, " %d", int(random() % 100));
            name += number;
            name += extensions[random() % 5];
            out.push_back(name);
        }
        return out;
    }();
    return list;
}

void BM_NamePattern(benchmark::State& state)
{
    std::vector<CmRegularExpression> matchers;
    for (const char* pattern : kPatterns)
        matchers.emplace_back(pattern, true);
    int64_t found = 0;
    for (auto _ : state)
        for (const CmRegularExpression& matcher : matchers)
            for (const std::string& name : names())
                found += matcher.match(name.c_str());
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * int64_t(names().size()) * 5);
}
BENCHMARK(BM_NamePattern)->Unit(benchmark::kMillisecond);

void BM_Fnmatch(benchmark::State& state)
{
    int64_t found = 0;
    for (auto _ : state)
        for (const char* pattern : kPatterns)
            for (const std::string& name : names())
                found += ::fnmatch(pattern, name.c_str(), 0) == 0;
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * int64_t(names().size()) * 5);
}
BENCHMARK(BM_Fnmatch)->Unit(benchmark::kMillisecond);

// "*a*a*a*a*b" over texts of a's: every star could start anywhere, and nothing matches.
void BM_NamePatternManyStars(benchmark::State& state)
{
    const std::string text(size_t(state.range(0)), 'a');
    const CmRegularExpression matcher("*a*a*a*a*b", true);
    for (auto _ : state)
        benchmark::DoNotOptimize(matcher.match(text.c_str()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NamePatternManyStars)->RangeMultiplier(2)->Range(1000, 16000)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
