// Waveforms zoomed in past one frame per pixel: steps without the option, lines up to two
// pixels per frame and curves above with it, and the sample dots.
#include "project/tracks/waveform/tests/WaveformTestSupport.h"

#include "ui/draw/tests/DrawDeviceTestSupport.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class WaveformSamples : public TestFontEnvironment {
protected:
    void TearDown() override
    {
        PAudioImage::setInterpolateImages(false);
        TestFontEnvironment::TearDown();
    }
};

// A mono ramp of steps: frame i holds the value of the table at i modulo its size.
std::vector<int16_t> frames(int64_t count)
{
    static const int16_t table[] = {0, 16000, -12000, 30000, -32767, 8000, -4000, 20000, -20000, 1000};
    std::vector<int16_t> out;
    for (int64_t i = 0; i < count; ++i)
        out.push_back(table[i % 10]);
    return out;
}

TEST_F(WaveformSamples, WithoutTheOptionEachFrameIsAStepJoinedToTheNext)
{
    struct Row {
        double fpp;
        double startPixel;
        int32_t channels;
    } rows[] = {{0.1, 0, 1}, {0.1, 57, 1}, {0.25, 13, 2}, {0.5, 0, 1}, {0.999, 40, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "fpp " << row.fpp << " from " << row.startPixel);
        std::vector<int16_t> samples = frames(400 * row.channels);
        Clip clip(row.channels, samples);
        Canvas canvas(140, 130);
        const URect rect(10, 0, 119, 120);
        PAudioImageStyle style(0, 1.0);
        ASSERT_TRUE(clip.owner->draw(*canvas.device, rect, row.startPixel, row.fpp, style));
        // From the rules: F = (int)(start · fpp) - 2 (from frame 0 on), each frame i a run
        // from the previous end to (int)(x0 + ppf (F + i + 1)) at its height, joined by
        // vertical runs, inside each lane.
        raster::PixelMap expected = whiteMap(140, 130);
        const double ppf = 1.0 / row.fpp, x0 = rect.left - row.startPixel;
        const int64_t first = std::max<int64_t>(int64_t(row.startPixel * row.fpp) - 2, 0);
        const auto count = int64_t(row.fpp * (rect.right - rect.left)) + 4;
        const int h = 120 / row.channels, a = h / 2;
        for (int c = 0; c < row.channels; ++c) {
            const URect lane(rect.left, h * c, rect.right + 1, h * (c + 1));
            const int centre = h * c + a;
            int start = int(x0 + double(first) * ppf), previousY = 0;
            for (int64_t i = 0; i < count && first + i < 400; ++i) {
                const int end = int(x0 + ppf * double(first + i + 1));
                const int y = int(centre - floatSample(samples[size_t((first + i) * row.channels + c)]) * a);
                if (i > 0)
                    paintRun(expected, start, previousY, start, y, 0, lane);
                paintRun(expected, start, y, end, y, 0, lane);
                start = end;
                previousY = y;
            }
        }
        expectGolden(canvas.pixels(), expected, "waveform-steps", 0);
    }
}

TEST_F(WaveformSamples, UpToTwoPixelsPerFrameTheOptionJoinsTheSamplesByLines)
{
    PAudioImage::setInterpolateImages(true);
    std::vector<int16_t> samples = frames(400);
    Clip clip(1, samples);
    Canvas canvas(140, 130);
    const URect rect(10, 0, 119, 121);
    ASSERT_TRUE(clip.owner->drawPeaks(*canvas.device, rect, 20, 0.5, PAudioImageStyle(0, 1.0)));
    // Every sample's point is drawn: ((int)(x0 + 2 (F + i)), (int)(centre - s a)), F = 10 - 4.
    int points = 0;
    for (int64_t i = 0; i < 60; ++i) {
        const int x = int(10 - 20 + 2.0 * double(6 + i));
        const int y = int(60 - floatSample(samples[size_t(6 + i)]) * 60);
        if (x < rect.left || x > rect.right)
            continue;
        EXPECT_TRUE(canvas.isSet(x, std::clamp(y, 0, 120))) << i;
        ++points;
    }
    EXPECT_EQ(points, 55);
    expectGolden(canvas, "waveform-lines");
    // Without the option the same zoom draws steps: another picture.
    PAudioImage::setInterpolateImages(false);
    Canvas steps(140, 130);
    clip.owner->drawPeaks(*steps.device, rect, 20, 0.5, PAudioImageStyle(0, 1.0));
    EXPECT_GT(compareImages(steps.pixels(), canvas.pixels(), 0).count, 0);
}

TEST_F(WaveformSamples, AboveTwoPixelsPerFrameTheOptionDrawsACurveThroughTheFrameCentres)
{
    PAudioImage::setInterpolateImages(true);
    std::vector<int16_t> samples = frames(400);
    Clip clip(1, samples);
    Canvas canvas(140, 130);
    const URect rect(10, 0, 119, 121);
    const double fpp = 0.25; // 4 pixels per frame
    ASSERT_TRUE(clip.owner->draw(*canvas.device, rect, 8, fpp, PAudioImageStyle(0, 1.0)));
    // Sample i sits at x0 + F ppf + ppf / 2 + i ppf, F = 2 - 4 (from 0 on).
    for (int64_t i = 0; i < 26; ++i) {
        const int x = int(10 - 8 + 4.0 * double(i) + 2.0);
        if (x < rect.left || x > rect.right)
            continue;
        const int y = int(60 - floatSample(samples[size_t(i)]) * 60);
        // The curve passes the point (within the pixel rounding of the polyline).
        const std::vector<int> column = canvas.setInColumn(x);
        ASSERT_FALSE(column.empty()) << i;
        EXPECT_LE(column.front(), y + 1) << i;
        EXPECT_GE(column.back(), y - 1) << i;
    }
    expectGolden(canvas, "waveform-curve");
    // Just above two pixels per frame it is a curve already, at two exactly still lines.
    Canvas atTwo(140, 130), aboveTwo(140, 130);
    clip.owner->draw(*atTwo.device, rect, 8, 0.5, PAudioImageStyle(0, 1.0));
    clip.owner->draw(*aboveTwo.device, rect, 8, 0.4999, PAudioImageStyle(0, 1.0));
    EXPECT_GT(compareImages(atTwo.pixels(), aboveTwo.pixels(), 0).count, 0);
}

TEST_F(WaveformSamples, DotsOnlyAboveSixPixelsPerFrameAndWithTheirFlag)
{
    const uint32_t blue = UColor(UColor::kBlue).getRGB();
    struct Row {
        bool interpolate;
        double ppf;
        int32_t flags;
        bool dots;
    } rows[] = {
        {false, 6.0, 0x08, false}, {false, 6.5, 0x08, true}, {false, 8.0, 0x00, false},
        {true, 6.0, 0x08, false},  {true, 6.5, 0x08, true},  {true, 8.0, 0x00, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "option " << row.interpolate << ", ppf " << row.ppf << ", flags "
                                          << row.flags);
        PAudioImage::setInterpolateImages(row.interpolate);
        Clip clip(1, frames(100));
        Canvas canvas(140, 130);
        ASSERT_TRUE(clip.owner->draw(*canvas.device, URect(10, 0, 119, 121), 0, 1.0 / row.ppf,
                                     PAudioImageStyle(row.flags, 1.0)));
        int dots = 0;
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 140; ++x)
                dots += canvas.at(x, y) == blue;
        EXPECT_EQ(dots > 0, row.dots) << dots;
    }
}

TEST_F(WaveformSamples, SampleDrawingReadsOnlyTheVisibleFramesAndRefusesWhileRecording)
{
    Clip clip(1, frames(100000));
    Canvas canvas(140, 130);
    // The grid alone at scale 0, and no audio read for it.
    clip.stream->opens = 0;
    ASSERT_TRUE(clip.owner->draw(*canvas.device, URect(0, 0, 99, 120), 0, 0.5, PAudioImageStyle(0x01, 0.0)));
    EXPECT_EQ(clip.stream->opens, 0);
    EXPECT_EQ(canvas.inkBounds(), URect(0, 60, 101, 61));
    // Far into the audio: drawn.
    Canvas far(140, 130);
    ASSERT_TRUE(clip.owner->draw(*far.device, URect(0, 0, 99, 120), 150000, 0.5, PAudioImageStyle(0, 1.0)));
    EXPECT_FALSE(far.inkBounds().isEmpty());
    // A file's first frames: the margin before frame 0 is not asked for, the start is drawn.
    // A folder of the case's own: shards of this program run side by side.
    const ::lumetra::testing::TempFolder folder;
    const std::string path = folder / "start.wav";
    lumetra::test::writeAudio(path, 1, frames(1000));
    Ref<FNPath> where(new FNPath(path.c_str(), kPathFile));
    Ref<AudioFile> file(new AudioFile(where.get()));
    ASSERT_EQ(file->getLength(), 1000);
    Ref<PAudioImage> fileOwner(builtOwner(file.get()));
    for (const bool interpolate : {false, true}) {
        PAudioImage::setInterpolateImages(interpolate);
        Canvas start(140, 130);
        ASSERT_TRUE(fileOwner->draw(*start.device, URect(0, 0, 99, 120), 0, 0.1, PAudioImageStyle(0, 1.0)));
        EXPECT_EQ(start.inkBounds().left, 0) << interpolate;
    }
    PAudioImage::setInterpolateImages(false);
    clip.owner->setRecordingBuilder(true);
    EXPECT_FALSE(clip.owner->drawSamples(*far.device, URect(0, 0, 99, 120), 0, 0.5, PAudioImageStyle(0, 1.0)));
    clip.owner->setRecordingBuilder(false);
}

}} // namespace
} // namespace lumetra::testing
