#pragma once
// How long a benchmark that runs against the system clock runs: LUMETRA_BENCH_SECONDS
// (default 60 s), so that CI's pass over every benchmark can run them in a second or two.
// Benchmarks of a fixed amount of work (minutes of audio, gigabytes of files) take a share
// of it in proportion, through benchScaled.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace lumetra::bench {

// The wall-clock seconds the work takes.
inline double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double benchSeconds() {
    const char* text = std::getenv("LUMETRA_BENCH_SECONDS");
    const double s = text ? std::atof(text) : 60.0;
    return s > 0 ? s : 60.0;
}

// A full run's amount `full`, in a short run (LUMETRA_BENCH_SECONDS under 60) cut down in
// proportion, to no less than `least`.
inline int64_t benchScaled(int64_t full, int64_t least) {
    const double share = std::min(1.0, benchSeconds() / 60.0);
    return std::max(least, int64_t(double(full) * share));
}

#ifdef LUMETRA_BENCH_DATA_DIR
// Where a benchmark keeps the material it makes once: a short run's smaller files lie
// apart from a full run's (by their seconds), so neither takes the other's for its own.
inline std::string benchDataDir() {
    const double seconds = benchSeconds();
    if (seconds >= 60.0)
        return LUMETRA_BENCH_DATA_DIR;
    std::string dir = LUMETRA_BENCH_DATA_DIR;
    dir.append("/short-").append(std::to_string(int64_t(seconds * 1000))).append("ms");
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    return dir;
}
#endif

} // namespace lumetra::bench
