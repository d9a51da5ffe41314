#pragma once
// Where the process tests' gain of 0.5 has turned a clip's 0.25 into 0.125.

#include "audio/clips/PAudioClip.h"
#include "audio/processing/tests/ProcessTestSupport.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace lumetra::test {

using Runs = std::vector<std::pair<int64_t, int64_t>>;

// The frames of the clip that hold 0.125, as [first, last] runs.
inline Runs gainRuns(PAudioClip* clip)
{
    Runs runs;
    const std::vector<float> samples = framesOf(clip);
    for (int64_t f = 0; f < int64_t(samples.size()); ++f) {
        if (samples[size_t(f)] != 0.125f)
            continue;
        if (!runs.empty() && runs.back().second == f - 1)
            runs.back().second = f;
        else
            runs.push_back({f, f});
    }
    return runs;
}

} // namespace lumetra::test
