#pragma once
// What the file handler benchmarks share: a file at a path, and the median time of
// setPosition over targets spread by a fixed generator.
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioFileHandler.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace lumetra::bench {

inline AudioFile* fileAt(const std::string& path)
{
    auto* p = new FNPath(path.c_str(), kPathFile);
    auto* file = new AudioFile(p);
    p->release();
    return file;
}

// Opens the file and seeks once per iteration; the median goes to "median_ms".
inline void measureSeeks(benchmark::State& state, const std::string& path, uint64_t seed)
{
    AudioFile* file = fileAt(path);
    if (!file->openInMode(kAudioOpenRead)) {
        state.SkipWithError("the file does not open");
        file->release();
        return;
    }
    const int64_t length = file->getLength();
    std::vector<double> times;
    for (auto _ : state) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const int64_t target = int64_t((seed >> 11) % uint64_t(length));
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(file->getHandler()->setPosition(target));
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    file->close();
    file->release();
    std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
    state.counters["median_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
}

} // namespace lumetra::bench
