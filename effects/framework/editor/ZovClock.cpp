/*
 * Gives a 32-bit millisecond count from a replaceable source; it wraps after about 49.7 days, so
 * compare times by unsigned difference.
 */
#include "effects/framework/editor/ZovClock.h"

#include <atomic>
#include <chrono>

namespace zovclock {
namespace {
std::atomic<Source> gSource{nullptr};
}

uint32_t nowMs()
{
    if (Source source = gSource.load(std::memory_order_relaxed))
        return source();
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void setSource(Source source) { gSource.store(source, std::memory_order_relaxed); }
}
