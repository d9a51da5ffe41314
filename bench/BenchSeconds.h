#pragma once
// How long a benchmark that runs against the system clock runs: LUMETRA_BENCH_SECONDS
// (default 60 s), so that CI's pass over every benchmark can run them in a second or two.

#include <cstdlib>

namespace lumetra::bench {

inline double benchSeconds() {
    const char* text = std::getenv("LUMETRA_BENCH_SECONDS");
    const double s = text ? std::atof(text) : 60.0;
    return s > 0 ? s : 60.0;
}

} // namespace lumetra::bench
