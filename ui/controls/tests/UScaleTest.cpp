// Row scales and zoom values: positions and rows at pixels from the default size and the
// entries, the entries' shift on inserted and removed rows, the square-law zoom of both
// classes, and the guards for a zoom and a default size of 0.
#include "ui/controls/UScale.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class ChangeCounter : public CmObject {
public:
    void update(CmObject*, int32_t) override { ++count; }
    int count = 0;
};

std::vector<std::pair<int32_t, int32_t>> entries(const UScale& scale)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < scale.getSizeCount(); ++i)
        out.emplace_back(scale.getEntryRow(i), scale.getEntrySize(i));
    return out;
}

TEST(UScale, PositionsAndRowsAtPixelsFollowTheDefaultSizeAndTheEntries)
{
    auto* scale = new UScale(1.0, 0.0, 1.0);
    EXPECT_EQ(scale->getDefaultSize(), 20);
    scale->setRowSize(3, 50);
    struct {
        int32_t n, position;
    } positions[] = {{0, 0}, {1, 20}, {2, 40}, {3, 90}, {4, 110}, {5, 130}};
    for (const auto& c : positions) {
        int32_t p = -1;
        EXPECT_TRUE(scale->getPosition(c.n, p));
        EXPECT_EQ(p, c.position) << c.n;
    }
    // A boundary pixel belongs to the lower row.
    struct {
        int32_t pixel, row;
    } rows[] = {{0, 0}, {19, 0}, {20, 1}, {39, 1}, {40, 2}, {60, 2}, {89, 2}, {90, 3}, {109, 3}, {110, 4}, {130, 5}};
    for (const auto& c : rows) {
        int32_t r = -1;
        EXPECT_TRUE(scale->getRowAt(c.pixel, r));
        EXPECT_EQ(r, c.row) << c.pixel;
    }
    // Every row the other way round: the row at each row's top is that row.
    scale->setRowSize(7, 3);
    scale->setRowSize(8, 31);
    for (int32_t n = 0; n < 12; ++n) {
        int32_t top = 0, bottom = 0, r = -1;
        scale->getPosition(n, top);
        scale->getPosition(n + 1, bottom);
        scale->getRowAt(top, r);
        EXPECT_EQ(r, n);
        scale->getRowAt(bottom - 1, r);
        EXPECT_EQ(r, n);
    }
    scale->release();
}

TEST(UScale, TheRowAtEveryPixelIsTheRowWhoseExtentHoldsIt)
{
    // Entries of 1 .. 40 pixels on every third row, then the same with a few of 0 pixels
    // (rows that hold no pixel), zoomed and not.
    for (int withZeros = 0; withZeros < 2; ++withZeros) {
        auto* scale = new UScale(1.5, 0.0, 2.0);
        scale->setDefaultSize(17);
        uint32_t seed = 7;
        for (int32_t row = 1; row < 600; row += 3) {
            seed = seed * 1103515245u + 12345u;
            const int32_t size = withZeros && row % 50 == 1 ? 0 : int32_t(1 + (seed >> 16) % 40);
            scale->setRowSize(row, size);
        }
        for (int16_t flags : {int16_t(0), UScale::kZoomedRows}) {
            scale->setFlags(flags);
            int32_t extent = 0;
            scale->getPosition(620, extent);
            int32_t r = 0, next = 0;
            for (int32_t p = 0; p < extent; ++p) {
                // The unzoomed pixel's row: the first whose bottom lies beyond it.
                const int32_t q = flags ? int32_t(p / 1.5) : p;
                scale->setFlags(0);
                while (scale->getPosition(r + 1, next), next <= q)
                    ++r;
                scale->setFlags(flags);
                int32_t got = -1;
                scale->getRowAt(p, got);
                ASSERT_EQ(got, r) << p << " zeros " << withZeros << " flags " << flags;
            }
        }
        scale->release();
    }
}

TEST(UScale, EntriesShiftWithInsertedAndRemovedRows)
{
    auto* scale = new UScale(1.0, 0.0, 1.0);
    ChangeCounter counter;
    scale->addDependent(&counter);
    scale->setRowSize(6, 60);
    scale->setRowSize(9, 90);
    const int before = counter.count;
    scale->setRowSize(4, 40);
    EXPECT_EQ(entries(*scale), (std::vector<std::pair<int32_t, int32_t>>{{4, 40}, {7, 60}, {10, 90}}));
    EXPECT_GT(counter.count, before);
    const int replaced = counter.count;
    scale->setRowSize(7, 60);
    EXPECT_EQ(counter.count, replaced) << "the same size again tells nobody";
    scale->setRowSize(7, 61);
    EXPECT_GT(counter.count, replaced);
    scale->clearSizes();
    scale->setRowSize(5, 50);
    scale->setRowSize(9, 90);
    const int beforeRemove = counter.count;
    scale->removeRow(4);
    EXPECT_EQ(entries(*scale), (std::vector<std::pair<int32_t, int32_t>>{{4, 50}, {8, 90}}));
    scale->removeRow(4);
    EXPECT_EQ(entries(*scale), (std::vector<std::pair<int32_t, int32_t>>{{7, 90}}));
    EXPECT_EQ(counter.count, beforeRemove) << "removing is silent";
    EXPECT_EQ(scale->getEntrySize(-1), 0);
    EXPECT_EQ(scale->getEntrySize(1), 0);
    // Silent while not notifying.
    scale->setNotifying(false);
    scale->setRowSize(1, 10);
    scale->setDefaultSize(30);
    scale->clearSizes();
    EXPECT_EQ(counter.count, beforeRemove);
    scale->setNotifying(true);
    scale->removeDependent(&counter);
    scale->release();
}

TEST(UScale, TheZoomValueFollowsTheSquareLawBothWays)
{
    auto* scale = new UScale(1.0, 1.0, 10.0);
    UIntValue* value = scale->getZoomValue();
    EXPECT_EQ(value->getOwner(), scale);
    EXPECT_EQ(value->getMin(), 0);
    EXPECT_EQ(value->getMax(), 10000);
    value->changeValue(5000);
    EXPECT_DOUBLE_EQ(scale->getZoom(), 3.25);
    scale->setZoom(1.0);
    EXPECT_EQ(value->getValue(), 0);
    scale->setZoom(3.25);
    EXPECT_EQ(value->getValue(), 5000);
    scale->setZoom(0.5);
    EXPECT_DOUBLE_EQ(scale->getZoom(), 1.0);
    EXPECT_EQ(value->getValue(), 0);
    scale->setZoom(11.0);
    EXPECT_DOUBLE_EQ(scale->getZoom(), 10.0);
    EXPECT_EQ(value->getValue(), 10000);
    // Limits: refused unless min < max; the zoom is clamped into new ones.
    scale->setZoomLimits(5.0, 5.0);
    EXPECT_DOUBLE_EQ(scale->getMinZoom(), 1.0);
    scale->setZoomLimits(1.0, 4.0);
    EXPECT_DOUBLE_EQ(scale->getZoom(), 4.0);
    // Zoomed rows: sizes, positions and pixels scale, truncated.
    scale->setZoom(1.5);
    scale->setDefaultSize(15);
    EXPECT_EQ(scale->getDefaultSize(), 15);
    scale->setFlags(UScale::kZoomedRows);
    EXPECT_EQ(scale->getDefaultSize(), 22);
    int32_t p = 0, r = 0;
    scale->getPosition(3, p);
    EXPECT_EQ(p, 67); // trunc(45 * 1.5)
    scale->getRowAt(67, r);
    EXPECT_EQ(r, 2); // trunc(67 / 1.5) = 44
    EXPECT_EQ(scale->toPixels(7), 10);
    EXPECT_EQ(scale->toUnits(10), 6);
    EXPECT_DOUBLE_EQ(scale->toUnits(10.0), 6.0);
    scale->release();
}

TEST(UScale, AZeroZoomMapsToUnitZeroAndADefaultSizeBelowOneCountsAsOne)
{
    auto* scale = new UScale(0.0, 0.0, 1.0);
    EXPECT_EQ(scale->getZoom(), 0.0);
    EXPECT_EQ(scale->toUnits(100), 0);
    EXPECT_EQ(scale->toUnits(100.0), 0.0);
    scale->setFlags(UScale::kZoomedRows);
    int32_t r = -1;
    EXPECT_TRUE(scale->getRowAt(500, r));
    EXPECT_EQ(r, 0);
    scale->setFlags(0);
    scale->setDefaultSize(0);
    EXPECT_TRUE(scale->getRowAt(500, r));
    EXPECT_EQ(r, 500);
    scale->setRowSize(2, 10);
    EXPECT_TRUE(scale->getRowAt(5, r));
    EXPECT_EQ(r, 1);
    scale->release();
}

// A new value's position is that of its first zoom (1.0, held within the range), so that a
// slider over it shows the zoom it holds; setting that zoom again changes nothing.
TEST(UZoomValue, StartsAtThePositionOfItsFirstZoom)
{
    struct Case {
        double minZoom;
        int32_t maxZoom;
        double zoom;
        int32_t value;
    };
    for (const Case c : {Case{1.0, 10, 1.0, 0}, Case{0.55, 1, 1.0, 10000}, Case{2.0, 7, 2.0, 0},
                         Case{0.5, 2, 1.0, 5773}}) {
        auto* value = new UZoomValue(c.minZoom, c.maxZoom);
        EXPECT_DOUBLE_EQ(value->getZoom(), c.zoom) << c.minZoom << ".." << c.maxZoom;
        EXPECT_EQ(value->getValue(), c.value) << c.minZoom << ".." << c.maxZoom;
        value->setZoom(c.zoom);
        EXPECT_EQ(value->getValue(), c.value);
        value->release();
    }
}

TEST(UZoomValue, CarriesTheZoomOnTheSquareLaw)
{
    auto* value = new UZoomValue(1.0, 10);
    EXPECT_EQ(value->getValue(), 0);
    EXPECT_DOUBLE_EQ(value->getZoom(), 1.0);
    ChangeCounter counter;
    value->addDependent(&counter);
    value->setImmediateNotify(true);
    value->setValue(2500);
    EXPECT_DOUBLE_EQ(value->getZoom(), 1.5625);
    EXPECT_EQ(counter.count, 1);
    value->setValue(2500);
    EXPECT_EQ(counter.count, 1) << "unchanged";
    value->setZoom(10.0);
    EXPECT_EQ(value->getValue(), 10000);
    EXPECT_EQ(counter.count, 2);
    value->setZoom(10.0);
    value->setZoom(12.0);
    EXPECT_EQ(counter.count, 2) << "the current zoom again, also after clamping";
    value->setValue(20000);
    EXPECT_EQ(value->getValue(), 10000);
    value->setZoom(3.25);
    EXPECT_EQ(value->getValue(), 5000);
    value->setValue(-5);
    EXPECT_EQ(value->getValue(), 0);
    EXPECT_DOUBLE_EQ(value->getZoom(), 1.0);
    value->removeDependent(&counter);
    value->release();
}

}} // namespace
} // namespace lumetra
