// The golden-image helper: the tolerance bound, what a mismatch reports and the images it
// leaves for a person to look at.
#include "platform/raster/Png.h"
#include "platform/ui/UiTestHost.h"
#include "platform/ui/testsupport/GoldenImage.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace lumetra::ui {
namespace { namespace LUMETRA_UNIT {

raster::PixelMap filled(int w, int h, uint32_t rgb)
{
    raster::PixelMap m(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.setValue(x, y, rgb);
    return m;
}

TEST(GoldenImageTest, ToleranceIsPerColourByte)
{
    const raster::PixelMap golden = filled(4, 3, 0x808080);
    // A pixel counts as differing when any one of its colour bytes is off by more than the
    // tolerance: 0x848080 has a byte 4 away from 0x80 and fails at 3, while 0x7D7D7D is 3 off in
    // all three bytes and passes, so the differences are not added up.
    struct Case {
        uint32_t pixel;
        int tolerance;
        int64_t differing;
    } cases[] = {
        {0x808080, 0, 0}, {0x838080, 3, 0}, {0x848080, 3, 1}, {0x808083, 3, 0},
        {0x80807C, 3, 1}, {0x7D7D7D, 3, 0}, {0x828282, 2, 0}, {0x838383, 2, 1},
    };
    for (const Case& c : cases) {
        raster::PixelMap capture = filled(4, 3, 0x808080);
        // Only this pixel can differ, so the count is 0 or 1, and its unequal x and y would show
        // swapped coordinates.
        capture.setValue(2, 1, c.pixel);
        const testing::ImageDifference d = testing::compareImages(capture, golden, c.tolerance);
        EXPECT_EQ(d.count, c.differing) << std::hex << c.pixel << " within " << std::dec << c.tolerance;
        if (d.count) {
            EXPECT_EQ(d.firstX, 2);
            EXPECT_EQ(d.firstY, 1);
        }
    }
    // A tolerance of 255 allows any byte value, so only the height, 2 against 3, can be reported
    // here.
    EXPECT_TRUE(testing::compareImages(filled(4, 2, 0), golden, 255).sizesDiffer);
}

TEST(GoldenImageTest, AMismatchReportsAndLeavesItsImages)
{
    const std::string folder = UiTestHost::artifactsFolder();
    // Images left by an earlier run would satisfy the existence checks below, so they are removed
    // first.
    for (const char* what : {"capture", "golden", "difference"})
        std::filesystem::remove(folder + "/golden-selftest-" + what + ".png");
    raster::PixelMap capture = filled(5, 4, 0x102030);
    capture.setValue(3, 2, 0xFFFFFF);
    capture.setValue(4, 3, 0xFFFFFF);
    // The macro passes only if the call adds exactly one nonfatal failure whose message contains
    // this text.
    EXPECT_NONFATAL_FAILURE(testing::expectGolden(capture, filled(5, 4, 0x102030), "golden-selftest", 1),
                            "2 pixels differ by more than 1; the first at 3, 2: 0xffffff instead of 0x102030");
    for (const char* what : {"capture", "golden", "difference"})
        EXPECT_TRUE(std::filesystem::exists(folder + "/golden-selftest-" + what + ".png")) << what;
    const auto difference = raster::readPngFile(folder + "/golden-selftest-difference.png");
    ASSERT_TRUE(difference);
    // A differing pixel is pure red in the difference image; an equal one is not.
    EXPECT_EQ(difference->value(3, 2), 0xFF0000u);
    EXPECT_NE(difference->value(0, 0), 0xFF0000u);
    // A golden file that is missing says how to make it.
    EXPECT_NONFATAL_FAILURE(testing::expectGolden(capture, folder, "no-such-golden"), "LUMETRA_UPDATE_GOLDEN=1");
}

}} // namespace
} // namespace lumetra::ui
