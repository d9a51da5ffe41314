// The crossfade display: two clips in A's lanes, each scaled by its fade curve framed to
// the crossfade rectangle, as two outlines or as their mixed result, from the image or
// from the samples.
#include "project/tracks/waveform/tests/WaveformTestSupport.h"

#include "audio/fades/MInterpolator.h"
#include "ui/draw/tests/DrawDeviceTestSupport.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Checks crossfade drawing by painting the expected picture a second way and comparing pixels.
// framedGain gives the gain of a curve at one pixel and is the yardstick for both the mixed
// columns and the mixed sample steps. The first two tests hand column bytes straight to
// renderCrossfade; the last two go through drawCrossfade, which fetches from the clips, first at
// 300 frames per pixel and then at 0.1. The curves are passed in their unit frame and used again
// after a call, so drawing must leave them unchanged.
class WaveformCrossfade : public TestFontEnvironment {};

// A straight curve from (0, from) to (1, to) in the unit frame.
MLinearInterpolator* line(double from, double to)
{
    auto* curve = new MLinearInterpolator;
    curve->addPoint(MPoint(0, from));
    curve->addPoint(MPoint(1, to));
    curve->pointsChanged();
    return curve;
}

// The curve's value at x once framed to the rectangle and the height, as the rules frame it.
double framedGain(MInterpolator* curve, const URect& xrect, double height, double x)
{
    // A scale of 0 or below means silence, and no curve is framed to an empty or upside-down
    // height.
    if (height <= 0)
        return 0;
    // setRanges changes the curve it is called on, so a clone is framed and the caller's curve
    // keeps its unit frame for the next pixel.
    FReleasedPtr<MInterpolator> clone(static_cast<MInterpolator*>(curve->clone()));
    // With line(1, 0), a rectangle from 20 to 70 and height 1, the gain at x = 45 is 0.5.
    clone->setRanges(xrect.left, xrect.right, 0, height);
    return clone->getValue(x);
}

std::vector<int16_t> silence(int32_t channels, int64_t frames) { return std::vector<int16_t>(size_t(channels * frames), 0); }

TEST_F(WaveformCrossfade, TheMixedResultAddsBothSidesScaledAndStopsAt255)
{
    // The crossfade rectangle is narrower than the drawn one, so columns left of 20 and right of
    // 70 take their gain from the curve's continuation.
    const URect rect(5, 0, 84, 255), xrect(20, 0, 70, 255);
    struct Row {
        const char* name;
        double fromA, toA, fromB, toB;
        double scaleA, scaleB;
    } rows[] = {
        {"both at full gain: clamped to 255", 1, 1, 1, 1, 1.0, 1.0},
        {"a fade out against a fade in", 1, 0, 0, 1, 1.0, 1.0},
        {"B's scale 0 contributes nothing", 1, 0.5, 1, 1, 1.0, 0.0},
        {"A's scale below 0 contributes nothing", 1, 1, 0, 1, -1.0, 0.7},
        {"scales above 1", 0.3, 0.6, 0.5, 0.2, 1.5, 2.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Clip a(2, silence(2, 10)), b(2, silence(2, 10));
        // One column more on each side than is drawn: 84 - 5 + 3 = 82 columns, for x from 4 to 85.
        const int32_t count = rect.right - rect.left + 3;
        std::vector<uint8_t> columnsA = mixedColumns(count, 2, 11), columnsB = mixedColumns(count, 2, 12);
        // renderCrossfade gets writable pointers to the columns, so the expected mix is worked out
        // from copies.
        const std::vector<uint8_t> originalA = columnsA, originalB = columnsB;
        FReleasedPtr<MLinearInterpolator> curveA(line(row.fromA, row.toA)), curveB(line(row.fromB, row.toB));
        Canvas canvas(100, 260);
        PAudioImageStyle style(0x01, row.scaleA);
        ASSERT_TRUE(PAudioImage::renderCrossfade(a.owner.get(), *canvas.device, rect, xrect, style, columnsA.data(),
                                                 columnsB.data(), curveA.get(), curveB.get(), row.scaleB));
        EXPECT_EQ(curveA->getXMax(), 1.0) << "the curves are not changed";
        std::vector<uint8_t> mixed(originalA.size());
        for (int32_t i = 0; i < count; ++i) {
            const int x = rect.left - 1 + i;
            const double ga = framedGain(curveA.get(), xrect, row.scaleA, x);
            const double gb = framedGain(curveB.get(), xrect, row.scaleB, x);
            for (int k = 0; k < 4; ++k) {
                const size_t at = size_t(i) * 4 + size_t(k);
                // A curve carried on past its last point can go below 0: no less than silence.
                mixed[at] = uint8_t(std::clamp(int(originalA[at] * ga + originalB[at] * gb), 0, 255));
            }
        }
        raster::PixelMap expected = whiteMap(100, 260);
        // Both scales are already in the mixed bytes, so the expected picture is painted at scale
        // 1; row.scaleA would count twice.
        PAudioImageStyle drawn(0x01, 1.0);
        paintGrid(expected, rect, 2, drawn);
        paintFilled(expected, rect, 2, mixed, 1, drawn, 0);
        expectGolden(canvas.pixels(), expected, "crossfade-mixed", 0);
    }
}

TEST_F(WaveformCrossfade, OutlinesDrawBInTheInvertedColourAtItsOwnScale)
{
    const URect rect(5, 0, 84, 121), xrect(5, 0, 84, 121);
    Clip a(1, silence(1, 10)), b(1, silence(1, 10));
    const int32_t count = rect.right - rect.left + 3;
    std::vector<uint8_t> columnsA(size_t(count) * 2, 200), columnsB(size_t(count) * 2, 200);
    // A fades out to nothing halfway, B is constant.
    FReleasedPtr<MLinearInterpolator> curveA(new MLinearInterpolator), curveB(line(1, 1));
    curveA->addPoint(MPoint(0, 1));
    // Framed to the rectangle, the curve reaches 0 at x = 44.5, midway between 5 and 84, and stays
    // there.
    curveA->addPoint(MPoint(0.5, 0));
    curveA->addPoint(MPoint(1, 0));
    curveA->pointsChanged();
    Canvas canvas(100, 130);
    PAudioImageStyle style(0x10, 1.0);
    style.pen = UPen(UColor(uint32_t(0xFF2000)));
    ASSERT_TRUE(PAudioImage::renderCrossfade(a.owner.get(), *canvas.device, rect, xrect, style, columnsA.data(),
                                             columnsB.data(), curveA.get(), curveB.get(), 0.5));
    const uint32_t inverted = 0x00DFFF; // 0xFF00 - c for each 16-bit component
    int red = 0, cyan = 0, redAwayFromCentre = 0;
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 100; ++x) {
            red += canvas.at(x, y) == 0xFF2000;
            cyan += canvas.at(x, y) == inverted;
            // The centre row 60 is left out because a silent outline may collapse onto it; x > 50
            // is clear of the point where A ends.
            redAwayFromCentre += canvas.at(x, y) == 0xFF2000 && x > 50 && y != 60;
        }
    EXPECT_GT(red, 0);
    EXPECT_GT(cyan, 0);
    EXPECT_EQ(redAwayFromCentre, 0) << "A is silent past the curve's end";
    // B at half scale: v = 120/510 · 0.5, its top at (int)(60 - 200 v).
    const auto top = int(60 - 200 * double(float(float(120) / 510.0f * 0.5)));
    EXPECT_EQ(canvas.at(70, top), inverted);
    EXPECT_EQ(canvas.at(70, top - 1), 0xFFFFFFu);
    expectGolden(canvas, "crossfade-outline");
}

TEST_F(WaveformCrossfade, TheDisplayFetchesEachSidesColumnsFromThePixelBefore)
{
    std::vector<int16_t> samplesA, samplesB;
    for (int f = 0; f < 256 * 200; ++f) {
        samplesA.push_back(int16_t(20000 * std::sin(f * 0.0007)));
        samplesB.push_back(int16_t(-15000 * std::sin(f * 0.0003 + 0.4)));
    }
    Clip a(1, samplesA), b(1, samplesB);
    const URect rect(0, 0, 89, 101), xrect(10, 0, 80, 101);
    FReleasedPtr<MLinearInterpolator> curveA(line(1, 0)), curveB(line(0, 1));
    const PAudioImageStyle style(0x05, 1.0);
    Canvas shown(100, 110), rendered(100, 110);
    ASSERT_TRUE(PAudioImage::drawCrossfade(a.owner.get(), b.owner.get(), *shown.device, rect, xrect, style, 40, 7,
                                           curveA.get(), curveB.get(), 300.0, 1.0));
    // 92 columns for 90 drawn ones, two bytes each; fetching starts one pixel early, at 39 for
    // start 40 and at 6 for start 7.
    std::vector<uint8_t> columnsA(92 * 2), columnsB(92 * 2);
    ASSERT_TRUE(a.owner->getColumnValues(columnsA.data(), 39, 92, 300.0));
    ASSERT_TRUE(b.owner->getColumnValues(columnsB.data(), 6, 92, 300.0));
    PAudioImage::renderCrossfade(a.owner.get(), *rendered.device, rect, xrect, style, columnsA.data(), columnsB.data(),
                                 curveA.get(), curveB.get(), 1.0);
    expectGolden(shown.pixels(), rendered.pixels(), "crossfade-fetched", 0);
    // Two blank pictures would match as well, so some ink is required.
    EXPECT_FALSE(shown.inkBounds().isEmpty());

    // From the audio's first pixel the column before it is silence, below the image's zoom too.
    Canvas first(100, 110);
    EXPECT_TRUE(PAudioImage::drawCrossfade(a.owner.get(), b.owner.get(), *first.device, rect, xrect, style, 0, 0,
                                           curveA.get(), curveB.get(), 100.0, 1.0));
    // Sides of different channel counts are not drawn.
    Clip stereo(2, silence(2, 1000));
    EXPECT_FALSE(PAudioImage::drawCrossfade(a.owner.get(), stereo.owner.get(), *first.device, rect, xrect, style, 0, 0,
                                            curveA.get(), curveB.get(), 300.0, 1.0));
}

TEST_F(WaveformCrossfade, AtSampleLevelBothSidesAreStepsOnAsFrameGrid)
{
    std::vector<int16_t> samplesA, samplesB;
    for (int f = 0; f < 400; ++f) {
        // Periods of 7 and 5 frames repeat together only every 35, so a side read one frame off
        // changes the picture.
        samplesA.push_back(int16_t(f % 7 * 4000 - 12000));
        samplesB.push_back(int16_t(f % 5 * -5000 + 9000));
    }
    Clip a(1, samplesA), b(1, samplesB);
    const URect rect(0, 0, 99, 121), xrect(0, 0, 99, 121);
    FReleasedPtr<MLinearInterpolator> curveA(line(1, 1)), curveB(line(1, 1));
    // Mixed: one step line at centre - (s_B · a · scale_B + s_A · a · scale_A).
    Canvas mixed(110, 130);
    ASSERT_TRUE(PAudioImage::drawCrossfade(a.owner.get(), b.owner.get(), *mixed.device, rect, xrect,
                                           PAudioImageStyle(0, 0.5), 40, 100, curveA.get(), curveB.get(), 0.1, 0.25));
    raster::PixelMap expected = whiteMap(110, 130);
    // Reading starts two frames before the first visible one: 40 · 0.1 - 2 = 2 for A and 100 · 0.1
    // - 2 = 8 for B.
    const int64_t firstA = int64_t(40 * 0.1 - 2.0), firstB = int64_t(100 * 0.1 - 2.0);
    // 0.1 · 99 + 4 = 13.9 is cut to 13 frames, enough to pass both edges.
    const auto frames = int64_t(0.1 * 99 + 4.0);
    const URect lane(0, 0, 100, 121);
    // The first run starts at 0 - 40 + 2 · 10 = -20, left of the rectangle, and the lane cuts it
    // off.
    int start = int(0 - 40 + double(firstA) * 10), previousY = 0;
    for (int64_t i = 0; i < frames; ++i) {
        // Ten pixels a frame, counted from A's first frame for both sides, so B's frame i shares
        // the x range of A's frame i.
        const int end = int(0 - 40 + 10.0 * double(firstA + i + 1));
        // The heights are 60 · 0.5 = 30 rows for A and 60 · 0.25 = 15 for B, so these gains are
        // already in pixels.
        const double gainA = framedGain(curveA.get(), xrect, 60 * 0.5, end);
        const double gainB = framedGain(curveB.get(), xrect, 60 * 0.25, end);
        const int y = int(60 - (floatSample(samplesB[size_t(firstB + i)]) * gainB +
                                floatSample(samplesA[size_t(firstA + i)]) * gainA));
        if (i > 0)
            paintRun(expected, start, previousY, start, y, 0, lane);
        paintRun(expected, start, y, end, y, 0, lane);
        start = end;
        previousY = y;
    }
    expectGolden(mixed.pixels(), expected, "crossfade-sample-mixed", 0);

    // Outlines: A in the style's pen, B in the inverted one.
    Canvas outlined(110, 130);
    PAudioImageStyle style(0x10, 1.0);
    style.pen = UPen(UColor(uint32_t(0xFF2000)));
    ASSERT_TRUE(PAudioImage::drawCrossfade(a.owner.get(), b.owner.get(), *outlined.device, rect, xrect, style, 40, 100,
                                           curveA.get(), curveB.get(), 0.1, 1.0));
    int red = 0, cyan = 0;
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 110; ++x) {
            red += outlined.at(x, y) == 0xFF2000;
            cyan += outlined.at(x, y) == 0x00DFFF;
        }
    EXPECT_GT(red, 0);
    EXPECT_GT(cyan, 0);

    // B from a file that ends before A's frames do: false.
    // A folder of the case's own: shards of this program run side by side.
    const ::lumetra::testing::TempFolder folder;
    const std::string path = folder / "short.wav";
    lumetra::test::writeAudio(path, 1, std::vector<int16_t>(30, 1000));
    Ref<FNPath> where(new FNPath(path.c_str(), kPathFile));
    Ref<AudioFile> file(new AudioFile(where.get()));
    ASSERT_EQ(file->getLength(), 30);
    Ref<PAudioImage> shortSide(builtOwner(file.get()));
    // B would start at frame 200 · 0.1 - 2 = 18, and 13 frames from there reach frame 30, while
    // the file's last is 29.
    EXPECT_FALSE(PAudioImage::drawCrossfade(a.owner.get(), shortSide.get(), *outlined.device, rect, xrect, style, 40,
                                            200, curveA.get(), curveB.get(), 0.1, 1.0));
    // Ten columns need only 4 frames (0.9 + 4, cut), and from pixel 0 the short file has enough.
    EXPECT_TRUE(PAudioImage::drawCrossfade(a.owner.get(), shortSide.get(), *outlined.device, URect(0, 0, 9, 121),
                                           xrect, style, 40, 0, curveA.get(), curveB.get(), 0.1, 1.0));
}

}} // namespace
} // namespace lumetra::testing
