/*
 * Builds 16-bit test audio and peak images, draws them through drawPeaks, and separately paints
 * the pixels that drawing should leave. Both scenes take the same synthetic stereo signal, target
 * rectangle and style, so their expected painting runs through the same two painters: grid lines
 * first, then filled columns. WaveformScene takes its expected columns from the image's own
 * getColumnValues, while TakeScene derives them from the raw samples. A take has to be fed through
 * recordUpTo before drawing or painting, because fed decides how much of it counts as covered.
 */
#include "project/tracks/waveform/tests/WaveformTestSupport.h"

#include "audio/fades/MInterpolator.h"
#include "audio/images/AudioImageWriter.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"

#include <algorithm>
#include <cmath>

namespace lumetra::testing {

CountingStream* audioOf(int32_t channels, const std::vector<int16_t>& samples)
{
    auto* stream = new CountingStream;
    stream->setNumChannels(channels);
    stream->setBitsPerSample(16);
    std::vector<uint8_t> bytes;
    for (int16_t sample : samples) {
        // The high byte goes first. Casting through uint16_t keeps the bit pattern of negative
        // samples, so -2 becomes FF FE.
        bytes.push_back(uint8_t(uint16_t(sample) >> 8));
        bytes.push_back(uint8_t(uint16_t(sample)));
    }
    stream->writeFrames(int64_t(samples.size()) / channels, bytes.data());
    // Writing leaves the position after the audio, so it is rewound for whoever reads next.
    stream->setPosition(0);
    return stream;
}

PAudioImage* builtOwner(AudioStream* stream)
{
    auto* owner = new PAudioImage(stream, nullptr, 0);
    EXPECT_TRUE(owner->getImage()->build(0, 0));
    return owner;
}

// The stream member is declared before the owner and therefore initialized first, which builtOwner
// needs when it takes stream.get().
Clip::Clip(int32_t channels, const std::vector<int16_t>& samples)
    : stream(audioOf(channels, samples)), owner(builtOwner(stream.get()))
{
}

// The same seed gives the same bytes, two for each channel of a column, so a failing case can be
// repeated.
std::vector<uint8_t> mixedColumns(int32_t count, int32_t channels, uint32_t seed)
{
    std::vector<uint8_t> out;
    uint32_t state = seed;
    for (int32_t i = 0; i < count * channels; ++i) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the upper half is used.
        // Seed 0 gives state 12345 and r = 0, a silent pair.
        const uint32_t r = state >> 16;
        switch (r % 6) {
        case 0: out.insert(out.end(), {0, 0}); break;
        case 1: out.insert(out.end(), {255, 255}); break;
        case 2: out.insert(out.end(), {uint8_t(r >> 3), 0}); break;
        case 3: out.insert(out.end(), {0, uint8_t(r >> 5)}); break;
        default: out.insert(out.end(), {uint8_t(r >> 4), uint8_t(r >> 7)}); break;
        }
    }
    return out;
}

raster::PixelMap whiteMap(int w, int h)
{
    raster::PixelMap map(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map.setValue(x, y, 0xFFFFFF);
    return map;
}

namespace {

// Splits the height evenly among at most eight channels; the count must be at least 1. Height 80
// with two channels gives lanes of 40 rows and, at offset 0, centres at 20 and 60. Rows left over
// by the integer division stay below the last lane.
struct Lanes {
    Lanes(const URect& rect, int32_t channels, int32_t offset)
        : n(std::min(channels, 8)), h((rect.bottom - rect.top) / n), a(h / 2), top(rect.top), offset(offset)
    {
    }
    int laneTop(int c) const { return top + h * c; }
    int centre(int c) const { return laneTop(c) + a + offset; }
    // Members initialize in this order: h divides by n, and a halves h.
    int n, h, a, top, offset;
};

} // namespace

// The ends may come in either order. The clip's right and bottom are exclusive, and pixels off the
// map are skipped, so callers can pass runs that stick out.
void paintRun(raster::PixelMap& map, int x1, int y1, int x2, int y2, uint32_t rgb, const URect& clip)
{
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
            if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom && x >= 0 && y >= 0 &&
                x < map.width() && y < map.height())
                map.setValue(x, y, rgb);
}

void paintGrid(raster::PixelMap& map, const URect& rect, int32_t channels, const PAudioImageStyle& style)
{
    const Lanes lanes(rect, channels, style.verticalOffset);
    const URect all(0, 0, map.width(), map.height());
    // Both comparisons are strict, so a line falling on a lane's top row, where the separator
    // goes, is dropped.
    auto inside = [&](int c, int y) { return y > lanes.laneTop(c) && y < lanes.laneTop(c) + lanes.h; };
    if (style.styleFlags & 0x01)
        for (int c = 0; c < lanes.n; ++c)
            if (inside(c, lanes.centre(c)))
                paintRun(map, rect.left, lanes.centre(c), rect.right + 1, lanes.centre(c), style.lineColor.getRGB(), all);
    if (style.styleFlags & 0x04)
        for (int c = 1; c < lanes.n; ++c)
            paintRun(map, rect.left, lanes.laneTop(c), rect.right + 1, lanes.laneTop(c),
                     UColor(style.separatorColor).getRGB(), all);
    if (style.styleFlags & 0x02) {
        // A scale of zero or less still gets half-level lines, placed as for 1.0, whereas
        // paintFilled then paints nothing. With lanes of 40 rows at scale 1, the first lane's
        // lines are at rows 10 and 30; at scale 2 they reach 0 and 40 and are dropped.
        const double f = style.verticalScale > 0 ? style.verticalScale : 1.0;
        for (int c = 0; c < lanes.n; ++c)
            for (double y : {std::ceil(lanes.centre(c) - lanes.a * 0.5 * f), std::ceil(lanes.centre(c) + lanes.a * 0.5 * f)})
                if (inside(c, int(y)))
                    paintRun(map, rect.left, int(y), rect.right + 1, int(y), UColor(style.halfLevelColor).getRGB(), all);
    }
}

void paintFilled(raster::PixelMap& map, const URect& rect, int32_t channels, const std::vector<uint8_t>& columns,
                 int32_t startIndex, const PAudioImageStyle& style, uint32_t rgb)
{
    if (style.verticalScale <= 0)
        return;
    const Lanes lanes(rect, channels, style.verticalOffset);
    // Pixels per peak unit: a value of 255 spans half the lane.
    float v = float(lanes.h) / 510.0f;
    if (style.verticalScale != 1.0)
        v = float(double(v) * style.verticalScale);
    for (int c = 0; c < lanes.n; ++c) {
        const URect lane(rect.left, lanes.laneTop(c), rect.right + 1, lanes.laneTop(c) + lanes.h);
        for (int x = rect.left; x <= rect.right; ++x) {
            // The stride uses the real channel count, not the capped lane count, so audio with
            // more than eight channels is still indexed correctly. For stereo, column 3 of the
            // second channel starts at byte 14. The buffer must reach the column of rect.right,
            // which is included.
            const size_t at = size_t(startIndex + x - rect.left) * size_t(channels) * 2 + size_t(c) * 2;
            const int p = columns[at], q = columns[at + 1];
            if (p == 0 && q == 0)
                continue;
            const double g = style.gainCurve ? style.gainCurve->getValue(x) : 1.0;
            // Both ends truncate toward zero. With centre 20, lane height 40, gain 1 and p = q =
            // 128, the reach is about 10.04, so the run covers rows 9 to 30.
            paintRun(map, x, int(lanes.centre(c) - g * p * double(v)), x, int(lanes.centre(c) + g * q * double(v)), rgb,
                     lane);
        }
    }
}

std::vector<int16_t> sceneAudio()
{
    std::vector<int16_t> samples;
    for (int f = 0; f < 256 * 210; ++f) {
        // Time counts in blocks of 256 frames, so the signal changes slowly from one image value
        // to the next.
        const double t = f / 256.0;
        samples.push_back(int16_t(30000 * std::sin(t * 0.21) * std::sin(t * 0.013 + 0.5)));
        samples.push_back(int16_t(-24000 * std::sin(t * 0.07 + 1.0)));
    }
    return samples;
}

namespace {

// The grid lines reach right + 1: the scene's last column.
const URect kSceneRect(0, 0, kSceneWidth - 2, kSceneHeight);

} // namespace

WaveformScene::WaveformScene() : clip(2, sceneAudio())
{
    // Two channels with two bytes each make four bytes per column. The start 3 and the 256 frames
    // per column must match the drawPeaks call in drawWith, or the expected picture shifts.
    columns.resize(size_t(kSceneWidth + 1) * 4);
    EXPECT_TRUE(clip.owner->getColumnValues(columns.data(), 3, kSceneWidth + 1, 256.0));
}

void WaveformScene::draw(const UView* window)
{
    UDrawPort port(window);
    EXPECT_TRUE(drawWith(port, clip.owner.get()));
}

bool WaveformScene::drawWith(UDrawDevice& device, PAudioImage* owner)
{
    device.setBrush(UBrush(UColor(UColor::kWhite)));
    device.fillRect(URect(0, 0, kSceneWidth, kSceneHeight));
    // 0x07 turns on the centre, half-level and separator lines that paintGrid tests for.
    PAudioImageStyle style(0x07, 1.0);
    style.pen = UPen(UColor(uint32_t(0x2040A0)));
    return owner->drawPeaks(device, kSceneRect, 3, 256.0, style);
}

void WaveformScene::paintExpected(raster::PixelMap& map, int ox, int oy)
{
    // Painting into a map of the scene's size cuts off whatever would spill past its edges before
    // the copy to the offset.
    raster::PixelMap scene(kSceneWidth, kSceneHeight, 32);
    for (int y = 0; y < kSceneHeight; ++y)
        for (int x = 0; x < kSceneWidth; ++x)
            scene.setValue(x, y, 0xFFFFFF);
    PAudioImageStyle style(0x07, 1.0);
    paintGrid(scene, kSceneRect, 2, style);
    paintFilled(scene, kSceneRect, 2, columns, 0, style, 0x2040A0);
    for (int y = 0; y < kSceneHeight; ++y)
        for (int x = 0; x < kSceneWidth; ++x)
            map.setValue(ox + x, oy + y, scene.value(x, y));
}

// The owner starts null because the stream is configured and marked as recording before an image
// owner is built over it.
TakeScene::TakeScene() : samples(sceneAudio()), stream(new AudioMemoryStream), owner(nullptr)
{
    stream->setNumChannels(2);
    stream->setBitsPerSample(16);
    stream->setRecording(true);
    owner = Ref<PAudioImage>(new PAudioImage(stream.get(), nullptr, 0));
    AudioImageWriter* writer = owner->createWriter();
    EXPECT_NE(writer, nullptr);
    if (writer)
        writer->reset();
}

// The argument is a running total, not an increment; a total already reached feeds nothing but
// still transfers.
void TakeScene::recordUpTo(int64_t frames)
{
    AudioImageWriter* writer = owner->getWriter();
    ASSERT_NE(writer, nullptr);
    const int64_t total = int64_t(samples.size()) / 2;
    ASSERT_LE(frames, total);
    while (fed < frames) {
        // Pieces of 333 frames straddle the 256-frame blocks. A first call with 15716 frames
        // appends 47 full pieces and one of 65.
        const auto n = int32_t(std::min<int64_t>(333, frames - fed));
        std::vector<uint8_t> bytes;
        for (int64_t i = 2 * fed; i < 2 * (fed + n); ++i) {
            bytes.push_back(uint8_t(uint16_t(samples[size_t(i)]) >> 8));
            bytes.push_back(uint8_t(uint16_t(samples[size_t(i)])));
        }
        stream->setPosition(fed);
        ASSERT_EQ(stream->writeFrames(n, bytes.data()), n);
        ASSERT_TRUE(writer->append(bytes.data(), n));
        fed += n;
    }
    writer->transfer();
}

void TakeScene::draw(const UView* window)
{
    UDrawPort port(window);
    EXPECT_TRUE(drawWith(port));
}

bool TakeScene::drawWith(UDrawDevice& device)
{
    device.setBrush(UBrush(UColor(UColor::kWhite)));
    device.fillRect(URect(0, 0, kSceneWidth, kSceneHeight));
    PAudioImageStyle style(0x07, 1.0);
    style.pen = UPen(UColor(uint32_t(0x2040A0)));
    return owner->drawPeaks(device, kSceneRect, 0, kFramesPerPixel, style);
}

void TakeScene::paintExpected(raster::PixelMap& map, int ox, int oy)
{
    // Only whole blocks of 256 frames have values.
    const int64_t covered = fed / 256 * 256;
    const auto perColumn = int64_t(kFramesPerPixel);
    // Columns past the covered frames stay zero, which paintFilled skips as silence. With 15716
    // frames fed, 15616 are covered: columns 0 to 29 are full and column 30 takes its peak from
    // 256 frames.
    std::vector<uint8_t> columns(size_t(kSceneWidth + 1) * 4, 0);
    for (int64_t column = 0; column <= kSceneWidth; ++column)
        for (int64_t f = column * perColumn; f < std::min(covered, (column + 1) * perColumn); ++f)
            for (int c = 0; c < 2; ++c) {
                const int32_t s = samples[size_t(2 * f + c)];
                uint8_t& positive = columns[size_t(column * 4 + 2 * c)];
                uint8_t& negative = columns[size_t(column * 4 + 2 * c + 1)];
                // Shifting by 7 maps 16-bit magnitudes to 0..255. Without the cap, -32768 would
                // give 256, which wraps to 0 in a byte and turns the loudest sample into silence.
                if (s > 0)
                    positive = std::max(positive, uint8_t(s >> 7));
                else
                    negative = std::max(negative, uint8_t(std::min(-s, 32767) >> 7));
            }
    raster::PixelMap scene = whiteMap(kSceneWidth, kSceneHeight);
    PAudioImageStyle style(0x07, 1.0);
    paintGrid(scene, kSceneRect, 2, style);
    paintFilled(scene, kSceneRect, 2, columns, 0, style, 0x2040A0);
    for (int y = 0; y < kSceneHeight; ++y)
        for (int x = 0; x < kSceneWidth; ++x)
            map.setValue(ox + x, oy + y, scene.value(x, y));
}

} // namespace lumetra::testing
