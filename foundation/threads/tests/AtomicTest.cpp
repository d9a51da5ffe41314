/*
 * Checks the atomic helpers in both overloads, on a plain int32_t and on a std::atomic: first the
 * answer and the stored result of single calls, then the totals after several threads have changed
 * shared words at once.
 */
#include "foundation/threads/Atomic.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(Atomic, EachOperationAnswersThePreviousValue)
{
    // The lambdas capture nothing, so they convert to these function pointers, and one row can
    // drive both overloads with the same numbers.
    struct Case {
        const char* what;
        int32_t (*apply)(int32_t&);
        int32_t (*applyAtomic)(std::atomic<int32_t>&);
        int32_t start, after;
    };
    const Case cases[] = {
        {"increment", [](int32_t& w) { return atomicIncrement(w); },
         [](std::atomic<int32_t>& w) { return atomicIncrement(w); }, 5, 6},
        {"decrement", [](int32_t& w) { return atomicDecrement(w); },
         [](std::atomic<int32_t>& w) { return atomicDecrement(w); }, 5, 4},
        {"add -3", [](int32_t& w) { return atomicAdd(w, -3); },
         [](std::atomic<int32_t>& w) { return atomicAdd(w, -3); }, 5, 2},
        {"increment past the top wraps", [](int32_t& w) { return atomicIncrement(w); },
         [](std::atomic<int32_t>& w) { return atomicIncrement(w); }, INT32_MAX, INT32_MIN},
    };
    // Each helper must answer the start value while the word moves on: adding -3 to 5 answers 5
    // and leaves 2.
    for (const Case& c : cases) {
        int32_t word = c.start;
        EXPECT_EQ(c.apply(word), c.start) << c.what;
        EXPECT_EQ(word, c.after) << c.what;
        std::atomic<int32_t> atomicWord{c.start};
        EXPECT_EQ(c.applyAtomic(atomicWord), c.start) << c.what;
        EXPECT_EQ(atomicWord.load(), c.after) << c.what;
    }
}

TEST(Atomic, ConcurrentChangesAreNeverLost)
{
    std::atomic<int32_t> word{0};
    int32_t plain = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                // Four threads of 20000 rounds add 1 each time, which makes 80000. The plain word
                // gains 3 and loses 1 per round, a net 2, which makes 160000.
                atomicIncrement(word);
                atomicAdd(plain, 3);
                atomicDecrement(plain);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(word.load(), 80000);
    EXPECT_EQ(std::atomic_ref<int32_t>(plain).load(), 160000);
}

}} // namespace
} // namespace lumetra
