/*
 * Keeps a depth of real-time sections per thread, which realTimeCheck tests before it adds to a
 * process-wide count and calls the current handler.
 */
#include "foundation/object/RealTimeGuard.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace lumetra {

namespace {
thread_local int32_t tRealTimeDepth = 0;
std::atomic<uint64_t> gViolations{0};

void defaultHandler(const char* what)
{
#ifndef NDEBUG
    std::fprintf(stderr, "real-time violation: %s\n", what);
    std::abort();
#else
    (void)what;
#endif
}

std::atomic<RealTimeViolationHandler> gHandler{&defaultHandler};
} // namespace

bool inRealTimeSection() { return tRealTimeDepth > 0; }

RealTimeSection::RealTimeSection() { ++tRealTimeDepth; }
RealTimeSection::~RealTimeSection() { --tRealTimeDepth; }

// At depth 2 this saves 2 and sets 0; a section opened inside goes to 1 and back to 0 before the
// destructor restores 2.
RealTimeExemption::RealTimeExemption() : saved_(tRealTimeDepth) { tRealTimeDepth = 0; }
RealTimeExemption::~RealTimeExemption() { tRealTimeDepth = saved_; }

void realTimeCheck(const char* what)
{
    if (tRealTimeDepth <= 0)
        return;
    gViolations.fetch_add(1, std::memory_order_relaxed);
    gHandler.load(std::memory_order_acquire)(what);
}

RealTimeViolationHandler setRealTimeViolationHandler(RealTimeViolationHandler handler)
{
    // Null becomes the default handler here, so realTimeCheck can call what it loads without a
    // test.
    return gHandler.exchange(handler ? handler : &defaultHandler, std::memory_order_acq_rel);
}

uint64_t realTimeViolationCount() { return gViolations.load(std::memory_order_relaxed); }
void resetRealTimeViolationCount() { gViolations.store(0, std::memory_order_relaxed); }

} // namespace lumetra
