// The dimension records: the seventeen full-size defaults, scaling of values and records,
// and one record per score size.
#include "score/model/ScDimInfo.h"
#include "score/model/Score.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Records are reached through static accessors and shared, so every test starts and ends with a
// reset; otherwise a record made by one test could reach the next.
struct DimInfoTest : ::testing::Test {
    DimInfoTest() { ScDimInfo::resetForTesting(); }
    ~DimInfoTest() override { ScDimInfo::resetForTesting(); }
};

TEST_F(DimInfoTest, TheDefaultsFollowTheDrawingUnit)
{
    const int16_t u = int16_t(scoreUnit());
    const ScDimInfo* dims = ScDimInfo::defaults();
    // The table is built from the unit read at run time; 4, 16 and 3 are the entries that do not
    // grow with it.
    const int16_t expected[ScDimInfo::kDimCount] = {
        int16_t(6 * u),  int16_t(3 * u),  int16_t(7 * u),  int16_t(25 * u), int16_t(27 * u), int16_t(21 * u),
        int16_t(2 * u),  int16_t(48 * u), 4,               int16_t(2 * u),  int16_t(5 * u),  int16_t(23 * u),
        int16_t(19 * u), 16,              3,               int16_t(9 * u),  u};
    for (int32_t i = 0; i < ScDimInfo::kDimCount; ++i)
        EXPECT_EQ(dims->dims[i], expected[i]) << i;
    EXPECT_EQ(dims->percent, 100);
    EXPECT_EQ(dims->sizePercent, 100);
}

TEST_F(DimInfoTest, ValuesAndRecordsScaleTruncating)
{
    ScDimInfo dims = *ScDimInfo::defaults();
    ScDimInfo wide = dims;
    wide.rescale(150, 100, dims);
    EXPECT_EQ(wide.percent, 150);
    // 150 percent of 7 is 10.5, cut toward zero on both sides: 10 and -10, where rounding down
    // would give -11.
    EXPECT_EQ(wide.scaleValue(7), 10);
    EXPECT_EQ(wide.scaleValue(-7), -10);
    EXPECT_EQ(dims.scaleValue(7), 7);
    EXPECT_EQ(wide.dims[0], dims.dims[0] * 150 / 100);
    // The space unit never drops below 1.
    ScDimInfo tiny = dims;
    tiny.rescale(1, 100, dims);
    EXPECT_EQ(tiny.dims[ScDimInfo::kSpaceUnit], 1);
    // The same percent from full size changes nothing.
    ScDimInfo same = wide;
    // The 1 is a marker: a rescale that recomputed the record would overwrite it.
    same.dims[0] = 1;
    same.rescale(150, 100, dims);
    EXPECT_EQ(same.dims[0], 1);
}

TEST_F(DimInfoTest, AScoreSizeHasOneRecord)
{
    Score score(nullptr, nullptr);
    score.sizePercent = 80;
    ScDimInfo* dims = ScDimInfo::dimInfoFor(score, 100);
    EXPECT_EQ(dims->dims[ScDimInfo::kSpaceUnit], scoreUnit() * 80 / 100);
    EXPECT_EQ(dims->sizePercent, 80);
    // A repeated lookup must give the same pointer, and full size gives the default record itself,
    // not an equal copy.
    EXPECT_EQ(ScDimInfo::dimInfoFor(score, 100), dims);
    score.sizePercent = 100;
    EXPECT_EQ(ScDimInfo::dimInfoFor(score, 100), ScDimInfo::defaults());
}

}} // namespace
} // namespace lumetra
