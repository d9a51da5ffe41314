// The window table: its values at the ends, the middle and small lengths for
// every type, the one-point and refused cases, its symmetry, and that size and
// type wait for fillTable.
#include "audio/processing/transforms/MWindowFilter.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// The copy lets a test compare tables after the filter has been refilled, since it no longer
// points into the filter's memory. A null table becomes an empty vector, so a missing table and
// one of length zero compare alike here.
std::vector<float> tableOf(const MWindowFilter& filter)
{
    const float* table = filter.getTable();
    return table ? std::vector<float>(table, table + filter.getTableLength()) : std::vector<float>{};
}

TEST(WindowFilterTest, ANewFilterHolds2048HammingValues)
{
    MWindowFilter filter;
    EXPECT_EQ(filter.getSize(), 2048);
    EXPECT_EQ(filter.getWindowType(), MWindowFilter::kHamming);
    const std::vector<float> table = tableOf(filter);
    ASSERT_EQ(table.size(), 2048u);
    EXPECT_NEAR(table[0], 0.08f, 1e-6);
    EXPECT_NEAR(table[2047], 0.08f, 1e-6);
    // With 2048 points the centre lies at 2047 / 2 = 1023.5, between these two indices. Both
    // therefore reach only about 0.9999995, and no point in the table is exactly 1.
    for (size_t n : {size_t(1023), size_t(1024)}) {
        EXPECT_LT(table[n], 1.0f) << n;
        EXPECT_GT(table[n], 0.99999f) << n;
    }
    for (float value : table)
        EXPECT_LT(value, 1.0f);
}

TEST(WindowFilterTest, SmallTablesOfEveryType)
{
    struct Row {
        int32_t type, size;
        std::vector<float> values;
    };
    // The ends are points 0 and size - 1, so the triangle of four has its centre at 1.5 and point
    // 1 gives 1 - 0.5 / 1.5 = 2/3. Blackman at point 1 of five gives 0.42 - 0 - 0.08 = 0.34.
    const std::vector<Row> rows = {
        {MWindowFilter::kRectangular, 5, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
        {MWindowFilter::kRectangular, 9, std::vector<float>(9, 1.0f)}, // past the unrolled eight
        {MWindowFilter::kHamming, 5, {0.08f, 0.54f, 1.0f, 0.54f, 0.08f}},
        {MWindowFilter::kHann, 5, {0.0f, 0.5f, 1.0f, 0.5f, 0.0f}},
        {MWindowFilter::kTriangular, 5, {0.0f, 0.5f, 1.0f, 0.5f, 0.0f}},
        {MWindowFilter::kTriangular, 4, {0.0f, 2.0f / 3.0f, 2.0f / 3.0f, 0.0f}},
        {MWindowFilter::kBlackman, 5, {0.0f, 0.34f, 1.0f, 0.34f, 0.0f}},
        {MWindowFilter::kBlackmanHarris, 5, {0.00006f, 0.21747f, 1.0f, 0.21747f, 0.00006f}},
        // Two points: both ends.
        {MWindowFilter::kHamming, 2, {0.08f, 0.08f}},
        {MWindowFilter::kHann, 2, {0.0f, 0.0f}},
        // One point has no span to taper: it passes unchanged, whatever the type.
        {MWindowFilter::kRectangular, 1, {1.0f}},
        {MWindowFilter::kHamming, 1, {1.0f}},
        {MWindowFilter::kTriangular, 1, {1.0f}},
        {MWindowFilter::kBlackmanHarris, 1, {1.0f}},
        {MWindowFilter::kHann, 0, {}},
    };
    for (const Row& row : rows) {
        MWindowFilter filter;
        filter.setWindowType(row.type);
        // Length zero has to succeed as well: the last row expects true together with an empty
        // table.
        EXPECT_TRUE(filter.fillTable(row.size)) << row.type << " x " << row.size;
        const std::vector<float> table = tableOf(filter);
        // This must stop the test on a mismatch, because the loop below indexes row.values by the
        // table's length.
        ASSERT_EQ(table.size(), row.values.size()) << row.type << " x " << row.size;
        for (size_t n = 0; n < table.size(); ++n)
            EXPECT_NEAR(table[n], row.values[n], 1e-6) << "type " << row.type << " x " << row.size << " point " << n;
    }
}

TEST(WindowFilterTest, UnknownTypesAreRefusedWithSilenceAndNegativeLengthsWithNoTable)
{
    // Just outside the known types on both sides, and far outside.
    for (int32_t type : {-1, 6, 100}) {
        // A new filter already holds 2048 values, so sixteen zeros show that the refused call
        // replaced the table and did not leave the old one in place.
        MWindowFilter filter;
        filter.setWindowType(type);
        EXPECT_FALSE(filter.fillTable(16)) << type;
        EXPECT_EQ(tableOf(filter), std::vector<float>(16, 0.0f)) << type;
    }
    for (int32_t type : {0, 5}) {
        MWindowFilter filter;
        filter.setWindowType(type);
        EXPECT_TRUE(filter.fillTable(16)) << type;
    }
    // Starting again from a filled filter makes the null pointer meaningful: the negative length
    // has to drop the existing table.
    MWindowFilter filter;
    EXPECT_FALSE(filter.fillTable(-1));
    EXPECT_EQ(filter.getTable(), nullptr);
    EXPECT_EQ(filter.getTableLength(), 0);
}

TEST(WindowFilterTest, TablesAreSymmetricAtOddAndEvenLengths)
{
    // Counting through the types relies on their constants being consecutive from kRectangular to
    // kBlackmanHarris.
    for (int32_t type = MWindowFilter::kRectangular; type <= MWindowFilter::kBlackmanHarris; ++type)
        for (int32_t size : {3, 2047, 2048}) {
            MWindowFilter filter;
            filter.setWindowType(type);
            ASSERT_TRUE(filter.fillTable(size));
            const std::vector<float> table = tableOf(filter);
            for (int32_t n = 0; n < size; ++n)
                ASSERT_NEAR(table[size_t(n)], table[size_t(size - 1 - n)], 2e-6)
                    << "type " << type << " x " << size << " point " << n;
        }
}

TEST(WindowFilterTest, SizeAndTypeWaitForFillTable)
{
    MWindowFilter filter;
    // Kept as values, because a pointer to the live table would only compare it with itself.
    const std::vector<float> before = tableOf(filter);
    filter.setSize(16);
    filter.setWindowType(MWindowFilter::kHann);
    EXPECT_EQ(filter.getSize(), 16);
    EXPECT_EQ(tableOf(filter), before);
    ASSERT_TRUE(filter.fillTable(filter.getSize()));
    EXPECT_EQ(filter.getTableLength(), 16);
    // Hann starts at 0 where Hamming starts at 0.08, so this value proves that the waiting type
    // was applied along with the length.
    EXPECT_EQ(tableOf(filter)[0], 0.0f);
}

TEST(WindowFilterTest, IsMadeByClassName)
{
    // The unique_ptr owns the new object; the cast below only borrows it and yields null if the
    // registry made another class.
    std::unique_ptr<CmObject> made(FClassRegistry::getRegistry().createObject("MWindowFilter"));
    auto* filter = dynamic_cast<MWindowFilter*>(made.get());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->getTableLength(), 2048);
    ASSERT_NE(MWindowFilter::classRecord(), nullptr);
    EXPECT_EQ(MWindowFilter::classRecord()->getVersion(), 0);
}

}} // namespace
} // namespace lumetra::test
