// Waveforms from column values: lanes, grid lines, the filled and outlined renderers, the
// drawing entries' fetching and the construction texts, on a white bitmap in test-font mode.
#include "project/tracks/waveform/tests/WaveformTestSupport.h"

#include "audio/fades/MInterpolator.h"
#include "ui/draw/tests/DrawDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Drives the waveform renderers on small canvases and compares the pixels with pictures painted
// from the rules by paintGrid, paintFilled and paintRun, or with rows worked out by hand. Column
// values are bytes, two per channel and column, and renderColumns reads them from a given start
// index. The earlier tests pass such bytes in directly, with clips whose own audio is silent. The
// later ones call draw and drawPeaks, which take a start pixel and frames per pixel and fetch from
// a clip filled by risingBlocks.
class WaveformRender : public TestFontEnvironment {};

std::vector<int16_t> silence(int32_t channels, int64_t frames) { return std::vector<int16_t>(size_t(channels * frames), 0); }

TEST_F(WaveformRender, FilledColumnsAndGridLinesFollowTheLaneRules)
{
    struct Row {
        const char* name;
        int32_t channels;
        URect rect;
        int32_t flags;
        double scale;
        int32_t offset;
        int32_t startIndex;
    } rows[] = {
        {"100 columns, x from left to right", 1, URect(10, 4, 109, 60), 0x00, 1.0, 0, 0},
        {"two lanes of 50 in 101 rows", 2, URect(0, 0, 63, 101), 0x07, 1.0, 0, 0},
        {"scale 0: the grid only", 2, URect(2, 3, 70, 83), 0x07, 0.0, 0, 0},
        {"a negative scale: the grid only, half lines at full scale", 2, URect(2, 3, 70, 83), 0x07, -0.5, 0, 0},
        {"0x20 alone fills", 1, URect(0, 0, 50, 40), 0x21, 1.0, 0, 0},
        {"half scale, offset 3", 3, URect(4, 2, 80, 98), 0x03, 0.5, 3, 0},
        {"start index 5", 2, URect(1, 1, 60, 90), 0x05, 2.0, -2, 5},
        {"eight lanes", 8, URect(0, 0, 40, 104), 0x07, 1.0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Clip clip(row.channels, silence(row.channels, 10));
        // The rectangle's right edge counts as a column, and one spare column follows the drawn
        // ones. For start index 5 and x from 1 to 60 that is 66 columns, of which 5 to 64 are
        // drawn.
        const int32_t count = row.rect.right - row.rect.left + 1 + row.startIndex + 1;
        const std::vector<uint8_t> columns = mixedColumns(count, row.channels, 7);
        Canvas canvas(120, 110);
        PAudioImageStyle style(row.flags, row.scale);
        style.verticalOffset = row.offset;
        style.pen = UPen(UColor(uint32_t(0xC03010)));
        EXPECT_TRUE(clip.owner->renderColumns(*canvas.device, row.rect, columns.data(), row.startIndex, style));
        raster::PixelMap expected = whiteMap(120, 110);
        paintGrid(expected, row.rect, row.channels, style);
        paintFilled(expected, row.rect, row.channels, columns, row.startIndex, style, 0xC03010);
        expectGolden(canvas.pixels(), expected, "waveform-filled", 0);
    }
}

TEST_F(WaveformRender, TheLastRowAndTheColumnsBesideTheRectangleStayUntouched)
{
    Clip clip(2, silence(2, 10));
    const std::vector<uint8_t> full(size_t(102) * 4, 255);
    Canvas canvas(120, 110);
    PAudioImageStyle style(0, 1.0);
    // 101 rows: lanes of 50 (centres 25 and 75); 255 reaches 25 rows, clipped to the lane.
    clip.owner->renderColumns(*canvas.device, URect(10, 0, 109, 101), full.data(), 0, style);
    // The first lane fills rows 0 to 49 and the second rows 50 to 99; 101 / 2 leaves row 100
    // outside both.
    EXPECT_EQ(canvas.setInColumn(10), [] {
        std::vector<int> rows;
        for (int y = 0; y < 100; ++y)
            rows.push_back(y);
        return rows;
    }());
    EXPECT_TRUE(canvas.setInRow(100).empty());
    EXPECT_TRUE(canvas.setInColumn(9).empty());
    EXPECT_TRUE(canvas.setInColumn(110).empty());
    // The right edge of the rectangle is a drawn column, unlike its bottom edge, which is not a
    // drawn row.
    EXPECT_FALSE(canvas.setInColumn(109).empty());
}

TEST_F(WaveformRender, ALaneWhoseCentreLiesOnItsEdgeGetsNoZeroLine)
{
    // The centre is height / 2 plus the offset, and a line needs it strictly inside the lane. In a
    // lane of 20, offsets -10 and 10 put it at 0 and 20, on the edges, while -9 and 9 put it at 1
    // and 19. Height 1 gives centre 0 and no line.
    struct Row {
        int32_t height;
        int32_t offset;
        bool line;
    } rows[] = {{1, 0, false}, {2, 0, true}, {20, -10, false}, {20, -9, true}, {20, 10, false}, {20, 9, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "height " << row.height << ", offset " << row.offset);
        Clip clip(1, silence(1, 10));
        Canvas canvas(40, 30);
        PAudioImageStyle style(0x01, 1.0);
        style.verticalOffset = row.offset;
        // No column values are passed, so the zero line is the only ink that can appear.
        clip.owner->renderColumns(*canvas.device, URect(0, 4, 20, 4 + row.height), nullptr, 0, style);
        EXPECT_EQ(!canvas.inkBounds().isEmpty(), row.line);
    }
}

TEST_F(WaveformRender, APureBlackPenFillsWhiteAndOutlinesBlack)
{
    Clip clip(1, silence(1, 10));
    const std::vector<uint8_t> columns(64, 200);
    for (uint32_t pen : {0x000000u, 0xC03010u}) {
        SCOPED_TRACE(pen);
        Canvas canvas(40, 260);
        // On a grey ground both a white fill and a black outline stand out from pixels that were
        // never painted.
        canvas.bitmap->fillColor(UColor(uint32_t(0x808080)));
        PAudioImageStyle style(0x30, 1.0);
        style.pen = UPen(UColor(pen));
        clip.owner->renderColumns(*canvas.device, URect(5, 0, 30, 255), columns.data(), 0, style);
        // h = 255, a = 127, v = 0.5: the top at 127 - 100, the bottom at 127 + 100.
        const uint32_t fill = pen == 0 ? 0xFFFFFF : pen;
        for (int x = 5; x <= 30; ++x) {
            EXPECT_EQ(canvas.at(x, 27), 0x000000u) << x;
            EXPECT_EQ(canvas.at(x, 227), 0x000000u) << x;
            // The fill lies strictly between the outline rows 27 and 227, which are black for
            // either pen.
            for (int y = 28; y < 227; ++y)
                ASSERT_EQ(canvas.at(x, y), fill) << x << "," << y;
            EXPECT_EQ(canvas.at(x, 26), 0x808080u);
            EXPECT_EQ(canvas.at(x, 228), 0x808080u);
        }
        EXPECT_EQ(canvas.at(4, 100), 0x808080u);
        EXPECT_EQ(canvas.at(31, 100), 0x808080u);
    }
}

TEST_F(WaveformRender, AnOutlineJoinsTheColumnsAndTicksTowardsTheCentre)
{
    Clip clip(1, silence(1, 10));
    // Constant columns: the top and bottom lines and their ticks of three pixels.
    {
        const std::vector<uint8_t> columns(64, 200);
        Canvas canvas(40, 260);
        PAudioImageStyle style(0x10, 1.0);
        clip.owner->renderColumns(*canvas.device, URect(5, 0, 30, 255), columns.data(), 0, style);
        raster::PixelMap expected = whiteMap(40, 260);
        const URect lane(5, 0, 31, 255);
        paintRun(expected, 5, 27, 30, 30, 0, lane);
        paintRun(expected, 5, 224, 30, 227, 0, lane);
        expectGolden(canvas.pixels(), expected, "waveform-outline-constant", 0);
    }
    // Silence between: the bottom line follows the top points across it.
    {
        std::vector<uint8_t> columns(64, 200);
        // A mono clip has two bytes a column, so bytes 20 and 21 silence column 10, which is drawn
        // at x = 5 + 10 = 15.
        columns[2 * 10] = columns[2 * 10 + 1] = 0;
        Canvas canvas(40, 260);
        clip.owner->renderColumns(*canvas.device, URect(5, 0, 30, 255), columns.data(), 0, PAudioImageStyle(0x10, 1.0));
        // Into the silent column both lines come from the top points: the top line stays
        // level, the bottom climbs; out of it both start from its top point, the centre.
        EXPECT_TRUE(canvas.isSet(15, 127));
        EXPECT_TRUE(canvas.isSet(14, 227) && canvas.isSet(16, 227) && canvas.isSet(14, 27) && canvas.isSet(16, 27));
        EXPECT_FALSE(canvas.isSet(15, 200)) << "no tick in the silent column";
    }
    // A varied outline, with the columns beside the drawn ones.
    {
        const std::vector<uint8_t> columns = mixedColumns(70, 2, 3);
        Canvas canvas(80, 70);
        // Start index 1 leaves column 0 as the neighbour before x = 4; 63 columns are drawn and
        // more follow after x = 66.
        clip.owner->renderColumns(*canvas.device, URect(4, 2, 66, 66), columns.data(), 1, PAudioImageStyle(0x17, 1.0));
        expectGolden(canvas, "waveform-outline");
    }
}

TEST_F(WaveformRender, TheGainCurveScalesEachColumnAtItsX)
{
    Clip clip(1, silence(1, 10));
    FReleasedPtr<MLinearInterpolator> curve(new MLinearInterpolator);
    curve->addPoint(MPoint(0, 0));
    curve->addPoint(MPoint(1, 1));
    curve->pointsChanged();
    // The style's curve is read at pixel positions, so it is framed to the rectangle beforehand: 0
    // at x = 10, 0.5 at 35 and 1 at 60.
    curve->setRanges(10, 60, 0, 1);
    const std::vector<uint8_t> columns(size_t(52) * 2, 255);
    Canvas canvas(80, 60);
    PAudioImageStyle style(0, 1.0);
    style.gainCurve = curve.get();
    clip.owner->renderColumns(*canvas.device, URect(10, 0, 60, 51), columns.data(), 0, style);
    raster::PixelMap expected = whiteMap(80, 60);
    paintFilled(expected, URect(10, 0, 60, 51), 1, columns, 0, style, 0);
    expectGolden(canvas.pixels(), expected, "waveform-gain", 0);
    // Gain 0 leaves only the centre row of a lane of 51, and gain 1 fills the lane from top to
    // bottom.
    EXPECT_EQ(canvas.setInColumn(10), std::vector<int>({25}));
    EXPECT_EQ(canvas.setInColumn(60).size(), 51u);
}

TEST_F(WaveformRender, RenderWithPenTakesTheDevicesPenForTheWaveformAndTheZeroLines)
{
    Clip clip(1, silence(1, 10));
    const std::vector<uint8_t> columns(size_t(32) * 2, 100);
    Canvas canvas(40, 60);
    // renderWithPen takes no pen argument, so the colour has to be on the device before the call;
    // the expected picture uses it for the grid and the waveform alike.
    canvas.device->setPen(UPen(UColor(uint32_t(0x00A000))));
    clip.owner->renderWithPen(*canvas.device, URect(0, 0, 30, 51), columns.data(), 0, 2.0, 0x01);
    raster::PixelMap expected = whiteMap(40, 60);
    PAudioImageStyle style(0x01, 2.0);
    style.lineColor = UColor(uint32_t(0x00A000));
    paintGrid(expected, URect(0, 0, 30, 51), 1, style);
    paintFilled(expected, URect(0, 0, 30, 51), 1, columns, 0, style, 0x00A000);
    expectGolden(canvas.pixels(), expected, "waveform-with-pen", 0);
}

// Block b of a mono stream peaks at 2·(b + 1) · 128 (byte 2b + 2) and its negative at b.
std::vector<int16_t> risingBlocks(int blocks)
{
    std::vector<int16_t> samples;
    // The peaks rise with the block number, so a column's height tells which blocks it was made
    // from. Up to b = 126 the first sample fits 16 bits (127 · 256 = 32,512); the test that reads
    // exact heights uses 64 blocks.
    for (int b = 0; b < blocks; ++b)
        for (int f = 0; f < 256; ++f)
            samples.push_back(int16_t(f == 0 ? (b + 1) * 256 : f == 1 ? -b * 128 : 0));
    return samples;
}

TEST_F(WaveformRender, DrawSamplesTheImageAtEvenBlocks)
{
    Clip clip(1, risingBlocks(64));
    Canvas canvas(40, 520);
    PAudioImageStyle style(0, 1.0);
    // h = 510, v = 1: a column's top is 255 minus the value. At 1,000 frames per pixel
    // column 0 takes block 2 (w = 2), column 1 block 2 + 2 = 4 (3.9 rounded down to 2).
    ASSERT_TRUE(clip.owner->draw(*canvas.device, URect(0, 0, 9, 510), 0, 1000.0, style));
    // Block 2 holds 2 · 2 + 2 = 6 and block 4 holds 10, with 4 on its negative side.
    EXPECT_EQ(canvas.setInColumn(0).front(), 255 - 6);
    EXPECT_EQ(canvas.setInColumn(1).front(), 255 - 10);
    EXPECT_EQ(canvas.setInColumn(1).back(), 255 + 4);
    // The peaks: the largest over each column's blocks.
    Canvas peaks(40, 520);
    ASSERT_TRUE(clip.owner->drawPeaks(*peaks.device, URect(0, 0, 9, 510), 0, 1000.0, style));
    // The last block of each range is the largest: block 3 gives 2 · 3 + 2 = 8 and block 7 gives
    // 16.
    EXPECT_EQ(peaks.setInColumn(0).front(), 255 - 8);  // blocks 0..3
    EXPECT_EQ(peaks.setInColumn(1).front(), 255 - 16); // blocks 2..7
}

TEST_F(WaveformRender, ImagesAtTheirZoomAndCoarserNeverOpenTheAudio)
{
    Clip clip(2, risingBlocks(400));
    Canvas canvas(120, 80);
    for (double fpp : {256.0, 257.0, 1000.0, 65536.0}) {
        // Cleared in each round, so openings while the clip was built or in an earlier round do
        // not count.
        clip.stream->opens = 0;
        EXPECT_TRUE(clip.owner->drawPeaks(*canvas.device, URect(0, 0, 99, 80), 3, fpp, PAudioImageStyle(0x10, 1.0)));
        EXPECT_TRUE(clip.owner->draw(*canvas.device, URect(0, 0, 99, 80), 3, fpp, PAudioImageStyle(0, 1.0)));
        EXPECT_EQ(clip.stream->opens, 0) << fpp;
    }
    clip.stream->opens = 0;
    // At 255 frames per pixel the columns are finer than the image's blocks of 256 frames, so the
    // samples themselves are needed.
    EXPECT_TRUE(clip.owner->drawPeaks(*canvas.device, URect(0, 0, 99, 80), 0, 255.0, PAudioImageStyle(0, 1.0)));
    EXPECT_GT(clip.stream->opens, 0);
}

TEST_F(WaveformRender, OutlinedPeaksReadTheColumnBeforeTheLeftEdge)
{
    Clip clip(1, risingBlocks(200));
    // Drawn from pixel 10 on, the picture equals pixels 10 on of one drawn from 0.
    Canvas whole(140, 60), part(140, 60);
    const PAudioImageStyle style(0x10, 1.0);
    ASSERT_TRUE(clip.owner->drawPeaks(*whole.device, URect(0, 0, 99, 51), 0, 300.0, style));
    // Rectangle and start pixel move together, so each x shows the same audio in both pictures.
    // The line into column 10 depends on column 9, which this call has to fetch although it does
    // not draw it.
    ASSERT_TRUE(clip.owner->drawPeaks(*part.device, URect(10, 0, 99, 51), 10, 300.0, style));
    for (int x = 10; x <= 99; ++x)
        ASSERT_EQ(whole.setInColumn(x), part.setInColumn(x)) << x;
}

TEST_F(WaveformRender, AnImageUnderConstructionOrFailedSaysSoAlongTheWaveform)
{
    Clip clip(1, risingBlocks(20));
    clip.owner->setBusy(true);
    Canvas canvas(400, 40);
    ASSERT_TRUE(clip.owner->draw(*canvas.device, URect(0, 0, 399, 40), 0, 256.0, PAudioImageStyle(0, 1.0)));
    const int32_t step = canvas.device->getTextWidth("Image under construction...") + 20;
    // Guards the comparison below: with a step under 200 the text has room to repeat within 400
    // pixels.
    ASSERT_LT(step, 200);
    // The text starts after the inset of 5 and repeats every text width + 20 pixels.
    EXPECT_EQ(canvas.inkBounds().left, 5);
    for (int x = 0; x + step < 400; ++x)
        ASSERT_EQ(canvas.setInColumn(x), canvas.setInColumn(x + step)) << x;
    expectGolden(canvas, "waveform-under-construction");

    // It scrolls with the waveform: drawn from pixel 30, it is the picture moved left by 30.
    Canvas scrolled(400, 40);
    clip.owner->drawPeaks(*scrolled.device, URect(0, 0, 399, 40), 30, 256.0, PAudioImageStyle(0, 1.0));
    for (int x = 0; x + 30 < 400; ++x)
        ASSERT_EQ(scrolled.setInColumn(x), canvas.setInColumn(x + 30)) << x;
    // Far along the audio the text still shows.
    Canvas far(400, 40);
    // Pixel 1.0e9 at 256 frames per pixel is frame 256,000,000,000, beyond 32 bits and far past
    // the clip's 20 blocks.
    clip.owner->draw(*far.device, URect(0, 0, 399, 40), 1.0e9, 256.0, PAudioImageStyle(0, 1.0));
    EXPECT_FALSE(far.inkBounds().isEmpty());
    // The construction state ends first, so the failure flag alone chooses the next text.
    clip.owner->setBusy(false);

    clip.owner->getImage()->setFlags(AudioImage::kBuildFailed, true);
    Canvas failed(400, 40);
    ASSERT_TRUE(clip.owner->drawPeaks(*failed.device, URect(0, 0, 399, 40), 0, 256.0, PAudioImageStyle(0, 1.0)));
    const int32_t errorStep = failed.device->getTextWidth("Image construction error") + 20;
    for (int x = 0; x + errorStep < 400; ++x)
        ASSERT_EQ(failed.setInColumn(x), failed.setInColumn(x + errorStep)) << x;
    // Different steps show that the two texts differ; the loops alone only prove repetition.
    EXPECT_NE(errorStep, step);
}

TEST_F(WaveformRender, EntriesRefuseWhatTheyCannotDraw)
{
    Clip clip(1, risingBlocks(20));
    Canvas canvas(40, 40);
    const PAudioImageStyle style(0, 1.0);
    EXPECT_FALSE(clip.owner->draw(*canvas.device, URect(0, 0, 30, 40), 0, 0.0, style));
    EXPECT_FALSE(clip.owner->drawPeaks(*canvas.device, URect(0, 0, 30, 40), 0, -1.0, style));
    // The width is right - left + 1: 8 - 10 + 1 = -1 is refused, while 9 - 10 + 1 = 0 is accepted.
    EXPECT_FALSE(clip.owner->draw(*canvas.device, URect(10, 0, 8, 40), 0, 256.0, style)) << "negative width";
    EXPECT_TRUE(clip.owner->draw(*canvas.device, URect(10, 0, 9, 40), 0, 256.0, style)) << "width 0: one column";
    clip.stream->setRecording(true);
    // The same kind of call succeeds on an idle stream, so the recording state is what makes both
    // entries refuse.
    EXPECT_FALSE(clip.owner->draw(*canvas.device, URect(0, 0, 30, 40), 0, 256.0, style));
    EXPECT_FALSE(clip.owner->drawPeaks(*canvas.device, URect(0, 0, 30, 40), 0, 256.0, style)) << "no writer";
    clip.stream->setRecording(false);
    // Only the zero-width call may leave ink, in column 10, whose exclusive right bound is 11; a
    // refused call that had painted towards column 30 would fail here.
    EXPECT_TRUE(canvas.inkBounds().isEmpty() || canvas.inkBounds().right <= 11);
}

}} // namespace
} // namespace lumetra::testing
