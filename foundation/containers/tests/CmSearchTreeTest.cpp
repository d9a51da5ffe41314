#include "foundation/containers/CmSearchTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Every count around a full tree (2^h - 1 keys fill h levels, one more opens a level of
// padding), over keys with runs of equal values, both zeros and both infinities; probes at
// every key, beside it, and at the ends of the doubles.
TEST(SearchTree, AnswersAsLowerBoundAtEveryFillOfTheLastLevel)
{
    std::mt19937 random(20261219);
    for (const size_t count : {0, 1, 2, 3, 4, 6, 7, 8, 9, 15, 16, 17, 31, 32, 33, 1023, 1024, 1025}) {
        SCOPED_TRACE(count);
        std::vector<double> keys;
        for (size_t i = 0; i < count; ++i)
            keys.push_back(double(int(random() % (count + 1)) - int(count / 3)) * 0.5);
        if (count >= 4) {
            keys[0] = -kInf;
            keys[1] = -0.0;
            keys[2] = 0.0;
            keys[count - 1] = kInf;
        }
        std::sort(keys.begin(), keys.end());
        const CmSearchTree tree(keys.size(), [&keys](size_t i) { return keys[i]; });
        EXPECT_EQ(tree.size(), count);
        std::vector<double> probes = {-kInf, kInf, -0.0, 0.0, std::numeric_limits<double>::lowest(),
                                      std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()};
        for (double key : keys)
            probes.insert(probes.end(), {key, std::nextafter(key, -kInf), std::nextafter(key, kInf)});
        int failures = 0;
        for (double x : probes) {
            const auto expected = size_t(std::lower_bound(keys.begin(), keys.end(), x) - keys.begin());
            if (tree.lowerBound(x) != expected && ++failures < 4)
                ADD_FAILURE() << "at " << x << ": " << tree.lowerBound(x) << " instead of " << expected;
        }
    }
}

TEST(SearchTree, AnEmptyTreeAndAMovedOneAnswerNoKeyBelow)
{
    const CmSearchTree empty;
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.lowerBound(1.0), 0u);
    const double keys[] = {1.0, 2.0, 3.0};
    CmSearchTree tree(3, [&keys](size_t i) { return keys[i]; });
    CmSearchTree moved = std::move(tree);
    EXPECT_EQ(moved.lowerBound(2.5), 2u);
    EXPECT_EQ(moved.lowerBound(kInf), 3u);
    EXPECT_EQ(tree.size(), 0u);
    EXPECT_EQ(tree.lowerBound(2.5), 0u);
}

}} // namespace
} // namespace lumetra
