// A bar whose synchronous groups cannot all be allocated: the spacer gives up with score
// error 5, frees the groups it made and moves nothing. The program's allocations go through
// malloc here, so that one nothrow allocation can be made to fail.

#include "score/elements/Chord.h"
#include "score/model/ScoreSeams.h"
#include "score/spacing/BarSpacer.h"
#include "score/spacing/SyncGroup.h"
#include "score/spacing/tests/BuiltScoreFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// The count of nothrow allocations still to succeed before one fails; -1: none fails.
std::atomic<int32_t> gNothrowLeft{-1};
} // namespace

void* operator new(std::size_t size)
{
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (gNothrowLeft.load() >= 0 && gNothrowLeft.fetch_sub(1) == 0)
        return nullptr;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Out of line: inlined into callers, a free of what operator new gave looks mismatched.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace lumetra::test {
namespace {

class SpacingAllocation : public BuiltScore {
protected:
    void TearDown() override
    {
        gNothrowLeft = -1;
        BuiltScore::TearDown();
    }
};

TEST_F(SpacingAllocation, AGroupThatCannotBeMadeRaisesScoreError5AndMovesNothing)
{
    // Four beats: four groups and the closing group, allocated in that order.
    Voice* staff = build({{{0, 480, 67}, {480, 480, 69}, {960, 480, 71}, {1440, 480, 72}}}, 4, 1);
    Xmarker bar;
    bar.start = 0;
    bar.length = 1920;
    bar.width = 600;
    // The first group, the last beat's, the closing group, and one allocation past them.
    const std::pair<int32_t, bool> cases[] = {{0, true}, {3, true}, {4, true}, {5, false}};
    for (const auto& [succeeding, fails] : cases) {
        SCOPED_TRACE(succeeding);
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            e->x = -1.0f;
        int16_t code = -1;
        gNothrowLeft = succeeding;
        try {
            BarSpacer spacer(*score, staff, bar);
            gNothrowLeft = -1;
            int32_t groups = 0;
            for (SyncGroup* g = spacer.groups(); g; g = g->nextGroup())
                ++groups;
            EXPECT_EQ(groups, 5); // the closing group included
            spacer.spaceBar(true);
        } catch (const ScoreError& error) {
            code = error.code;
        }
        gNothrowLeft = -1;
        if (fails) {
            EXPECT_EQ(code, ScoreError::kSyncGroup);
            for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
                EXPECT_EQ(e->x, -1.0f) << e->getKind() << " at " << e->time;
        } else {
            EXPECT_EQ(code, -1);
            EXPECT_GE(chordAt(staff, 1440)->x, 0.0f);
        }
    }
}

} // namespace
} // namespace lumetra::test
