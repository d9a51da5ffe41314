// Waveforms from the samples themselves when a frame is wider than a pixel (lines, curves
// or steps, with the "Interpolate Audio Images" option), and the crossfade display of two
// clips scaled by their fade curves.
#include "audio/images/AudioImage.h"
#include "project/tracks/waveform/PAudioImageStyle.h"

#include "audio/fades/MInterpolator.h"
#include "audio/fades/MSpline.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioStream.h"
#include "foundation/object/FAutoRelease.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UGeometry.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace lumetra {

namespace {

// Read by drawSamples alone; the crossfade display uses steps whatever this says.
bool gInterpolate = false;

// Frames of a stream as host floats, into a process-wide buffer of the caller's.
class FloatReader {
public:
    explicit FloatReader(AudioStream* stream) : accessor_(stream, 0, 0)
    {
        if (!accessor_.isOpen())
            return;
        // The requests run in order and stop at the first refusal, which leaves the reader closed.
        // Byte order is set to the host's so that the buffer can be read directly as floats.
        open_ = accessor_.setBitsPerSample(32) && accessor_.setSampleType(kSampleFloat) &&
                accessor_.setFormatTag(0) && accessor_.setBigEndian(std::endian::native == std::endian::big ? 1 : 0);
        channels_ = stream->getNumChannels();
    }
    bool isOpen() const { return open_ && channels_ > 0; }
    int32_t channels() const { return channels_; }
    // Landing on any other frame counts as failure, since the callers compute pixel positions from
    // the frame they asked for.
    bool positionAt(int64_t frame) { return accessor_.setPosition(frame) == frame; }
    // The frames read (0 or fewer: none).
    int64_t read(std::vector<float>& buffer, int64_t frames)
    {
        if (frames <= 0)
            return 0;
        // Samples are interleaved, so frames times channels floats are needed. The buffer never
        // shrinks: the returned count, not its size, tells how much is valid.
        if (int64_t(buffer.size()) < frames * channels_)
            buffer.resize(size_t(frames * channels_));
        return accessor_.readFrames(frames, buffer.data());
    }

private:
    AudioAccessor accessor_;
    bool open_ = false;
    int32_t channels_ = 0;
};

double gainAt(MInterpolator* curve, double x) { return curve ? curve->getValue(x) : 1.0; }

// Each lane drawn inside itself and the device's clip; the clip restored at the end.
template <class DrawLane>
void forEachLane(UDrawDevice& device, const PAudioImageLanes& lanes, DrawLane drawLane)
{
    URect clip;
    device.getClipRect(clip);
    for (int32_t c = 0; c < lanes.count; ++c) {
        URect laneClip = lanes.laneRect(c);
        laneClip.intersect(clip);
        device.setClipRect(laneClip);
        drawLane(c);
    }
    device.setClipRect(clip);
}

// The x test admits centres up to 2 pixels outside, whose dots still touch the lane. Nothing tests
// y, because the lane's clip cuts the dot there.
void drawDot(UDrawDevice& device, const PAudioImageLanes& lanes, int32_t x, int32_t y)
{
    if (x >= lanes.left - 2 && x <= lanes.right + 2)
        device.fillOval(URect(x - 2, y - 2, x + 2, y + 2));
}

// A clone of the curve framed to pixels: x over the crossfade rectangle, y from 0 to the
// height given. Null without a curve; a height of 0 or less gives no gain.
struct FramedCurve {
    // Ranges are set on a clone, so the caller's curve keeps its own; the clone is released with
    // this object.
    FramedCurve(MInterpolator* curve, const URect& crossfadeRect, double height)
        : clone(curve ? static_cast<MInterpolator*>(curve->clone()) : nullptr), silent(height <= 0)
    {
        if (clone)
            clone->setRanges(crossfadeRect.left, crossfadeRect.right, 0.0, height);
        else
            constant = height;
    }
    double at(double x) const
    {
        // Tested before the curve, so a height of 0 or less gives 0.0 whatever the curve holds.
        if (silent)
            return 0.0;
        return clone ? clone->getValue(x) : constant;
    }
    FReleasedPtr<MInterpolator> clone;
    bool silent;
    double constant = 1.0;
};

// Mirrors each 16-bit component within 0..0xFF00: 0 becomes 0xFF00 and 0x4000 becomes 0xBF00.
UColor invertedColor(const UColor& c)
{
    return UColor(uint16_t(0xFF00 - c.red), uint16_t(0xFF00 - c.green), uint16_t(0xFF00 - c.blue));
}

// Steps on A's frame grid: frame i runs to x_end = (int)(x0 + ppf (first + i + 1)); the
// first starts at (int)(x0 + first ppf). y(i, x_end) gives the step's height.
template <class Height>
void drawSteps(UDrawDevice& device, double x0, double ppf, int64_t first, int64_t frames, Height height)
{
    // With x0 10, ppf 4 and first 2, the line starts at 18 and the first two steps end at 22 and
    // 26.
    int32_t previousEnd = int32_t(x0 + double(first) * ppf);
    for (int64_t i = 0; i < frames; ++i) {
        // Computed from the frame index rather than by adding to the previous end, so the cut to
        // whole pixels does not build up along the line.
        const auto end = int32_t(x0 + ppf * double(first + i + 1));
        const int32_t y = height(i, end);
        // The first step only moves to its start; later ones first draw the vertical riser at the
        // shared edge.
        if (i == 0)
            device.moveTo(UPoint(previousEnd, y));
        else
            device.lineTo(UPoint(previousEnd, y));
        device.lineTo(UPoint(end, y));
        previousEnd = end;
    }
}

} // namespace

bool PAudioImage::getInterpolateImages() { return gInterpolate; }

// Takes effect at the next drawSamples call; nothing is redrawn from here.
void PAudioImage::setInterpolateImages(bool on) { gInterpolate = on; }

// Reads the visible frames with a few more on both sides, then draws each lane as a curve, lines
// or steps. The grid comes first, so a false result from the reading below can leave it already
// drawn.
bool PAudioImage::drawSamples(UDrawDevice& device, const URect& rect, double startPixel, double framesPerPixel,
                              const PAudioImageStyle& style)
{
    if (hasRecordingBuilder() || !data_ || !data_->getStream() || framesPerPixel <= 0)
        return false;
    AudioStream* stream = data_->getStream();
    const PAudioImageLanes lanes(rect, stream->getNumChannels(), style.verticalOffset);
    drawGrid(device, rect, style, lanes);
    if (style.verticalScale <= 0 || lanes.count == 0)
        return true;
    FloatReader reader(stream);
    if (!reader.isOpen())
        return false;
    const bool interpolate = gInterpolate;
    // x0 is the pixel where frame 0 starts. With left 10, startPixel 400 and 0.25 frames per
    // pixel, ppf is 4 and x0 is -390, so frame 100 starts at pixel 10.
    const double fpp = framesPerPixel, ppf = 1.0 / fpp, x0 = double(rect.left) - startPixel;
    // The extra frames on both sides let the line enter and leave beyond the edges. In the same
    // example without interpolation, first is 100 - 2 = 98.
    const int64_t margin = interpolate ? 4 : 2;
    // The frames before the first can only be had from frame 0 on.
    const int64_t first = std::max<int64_t>(int64_t(startPixel * fpp) - margin, 0);
    // For a rectangle from 10 to 109 at 0.25 frames per pixel this is 24 + 4 = 28 frames. Near the
    // end of the stream fewer may arrive, and the drawing uses the count actually read.
    const int64_t wanted = int64_t(fpp * (rect.right - rect.left)) + 2 * margin;
    static std::vector<float> samples;
    if (!reader.positionAt(first))
        return false;
    const int64_t frames = reader.read(samples, wanted);
    if (frames <= 0)
        return false;
    // The stride is the stream's full channel count, which can exceed the number of lanes; using
    // lanes.count here would mix up channels beyond eight.
    const int32_t n = reader.channels();
    const double reach = lanes.half * style.verticalScale;
    device.setPen(style.pen);
    if (!interpolate)
        device.setBrushColor(style.dotColor);
    // A dot spans 4 pixels, so dots appear only when a frame is wider than 6 and they stay apart.
    const bool dots = ppf > 6.0 && (style.styleFlags & PAudioImageStyle::kSampleDots);
    MInterpolator* gain = style.gainCurve;
    forEachLane(device, lanes, [&](int32_t c) {
        const double centre = lanes.centre(c);
        auto sample = [&](int64_t i) { return double(samples[size_t(i * n + c)]); };
        // At 2 pixels per frame or less a spline would show little, so the interpolated display
        // falls to straight lines.
        if (interpolate && ppf > 2.0) {
            // Curves: a spline through the samples, each in the middle of its frame's span.
            FReleasedPtr<MSpline> spline(new MSpline);
            for (int64_t i = 0; i < frames; ++i)
                spline->addPoint(MPoint(double(i), sample(i)));
            // From x 0..1 and y 0..1 (so y -1..1 stays as it is) to pixels.
            spline->setXRange(0.0, ppf);
            // In lanes less than two pixels high half is 0, and a range from 0 to 0 would flatten
            // the points.
            if (reach != 0)
                spline->setYRange(0.0, reach);
            // Moves point i to the middle of frame first + i. In the example above, frame 98
            // covers pixels 2 to 6 and its point lands on -390 + 392 + 2 = 4.
            spline->shiftX(x0 + double(first) * ppf + ppf / 2);
            // Comes after the last change to the points and before the first getValue.
            spline->pointsChanged();
            auto yAt = [&](int32_t x) {
                return int32_t(centre - spline->getValue(double(x)) * gainAt(gain, double(x)));
            };
            // Starts one pixel outside the rectangle, so the curve is already under way at the
            // left edge; the lane's clip hides the rest.
            device.moveTo(UPoint(rect.left - 1, yAt(rect.left - 1)));
            for (int32_t x = rect.left; x <= rect.right; ++x)
                device.lineTo(UPoint(x, yAt(x)));
            if (dots) {
                device.setBrushColor(style.dotColor);
                // The spline's points are already in pixels, with the vertical scale applied, so
                // only the gain and the centre are added here.
                for (int32_t i = 0; i < spline->getPointCount(); ++i) {
                    const MPoint* p = spline->getPoint(i);
                    drawDot(device, lanes, int32_t(p->x), int32_t(centre - p->y * gainAt(gain, p->x)));
                }
            }
        } else if (interpolate) {
            // Lines from sample to sample.
            for (int64_t i = 0; i < frames; ++i) {
                // Cut to a whole pixel first, so the gain is taken at the x that is drawn. Points
                // here sit at the start of a frame, not in its middle as with the spline.
                const double x = double(int32_t(x0 + ppf * double(first + i)));
                const UPoint at(int32_t(x), int32_t(centre - gainAt(gain, x) * style.verticalScale * sample(i) *
                                                                 lanes.half));
                i == 0 ? device.moveTo(at) : device.lineTo(at);
            }
        } else {
            // Steps, one frame wide each.
            drawSteps(device, x0, ppf, first, frames, [&](int64_t i, int32_t end) {
                // The gain is taken at the step's right end and holds for the whole step.
                return int32_t(centre - gainAt(gain, end) * style.verticalScale * sample(i) * lanes.half);
            });
            if (dots) {
                // Repeats the arithmetic of drawSteps so that dots sit on their steps: a step from
                // 2 to 6 gets its dot at x 4, with the gain again taken at the end. Both places
                // must change together.
                int32_t start = int32_t(x0 + double(first) * ppf);
                for (int64_t i = 0; i < frames; ++i) {
                    const auto end = int32_t(x0 + ppf * double(first + i + 1));
                    const auto y =
                        int32_t(centre - gainAt(gain, end) * style.verticalScale * sample(i) * lanes.half);
                    drawDot(device, lanes, int32_t(start + ppf / 2), y);
                    start = end;
                }
            }
        }
    });
    return true;
}

bool PAudioImage::drawCrossfade(PAudioImage* a, PAudioImage* b, UDrawDevice& device, const URect& rect,
                                const URect& crossfadeRect, const PAudioImageStyle& style, double startPixelA,
                                double startPixelB, MInterpolator* curveA, MInterpolator* curveB,
                                double framesPerPixel, double verticalScaleB)
{
    // Both images must have the same column size, because one lane layout and one byte index serve
    // the two buffers.
    if (!a || !b || framesPerPixel <= 0 || a->getColumnBytes() != b->getColumnBytes() || a->getColumnBytes() == 0)
        return false;
    if (framesPerPixel < 1.0)
        return drawCrossfadeSamples(a, b, device, rect, crossfadeRect, style, startPixelA, startPixelB, curveA,
                                    curveB, framesPerPixel, verticalScaleB);
    // The visible columns plus one on either side: a rectangle from 0 to 99 needs 102. Hence the
    // start pixels below are reduced by 1 and the renderer uses start index 1.
    const int32_t count = rect.right - rect.left + 3;
    if (count < 2)
        return false;
    static std::vector<uint8_t> bufferA, bufferB;
    const auto bytes = size_t(count) * size_t(a->getColumnBytes());
    bufferA.resize(std::max(bufferA.size(), bytes));
    bufferB.resize(std::max(bufferB.size(), bytes));
    if (!a->getColumnValues(bufferA.data(), startPixelA - 1, count, framesPerPixel) ||
        !b->getColumnValues(bufferB.data(), startPixelB - 1, count, framesPerPixel))
        return false;
    return renderCrossfade(a, device, rect, crossfadeRect, style, bufferA.data(), bufferB.data(), curveA, curveB,
                           verticalScaleB);
}

// Works in place: columnsA is overwritten, and with the plain outline columnsB too, so a buffer
// cannot be passed again for a second drawing. Both must start at rect.left - 1 and run to
// rect.right + 1.
bool PAudioImage::renderCrossfade(PAudioImage* a, UDrawDevice& device, const URect& rect, const URect& crossfadeRect,
                                  const PAudioImageStyle& style, uint8_t* columnsA, uint8_t* columnsB,
                                  MInterpolator* curveA, MInterpolator* curveB, double verticalScaleB)
{
    if (!a)
        return true;
    // With either buffer missing, the grid alone is drawn and the result is true.
    if (!columnsA || !columnsB) {
        const PAudioImageLanes lanes(rect, a->getColumnBytes() / 2, style.verticalOffset);
        a->drawGrid(device, rect, style, lanes);
        return true;
    }
    const int32_t channels = a->getColumnBytes() / 2;
    auto column = [&](uint8_t* columns, int32_t x) { return columns + int64_t(x - rect.left + 1) * channels * 2; };
    // The plain outline shows the two clips separately. Other styles, the filled outline included,
    // show their sum as one waveform.
    if (style.isOutline()) {
        // Height 1.0 keeps the fade curves as plain factors; the vertical scales are applied later
        // by renderColumns, through the style of each pass.
        const FramedCurve gainA(curveA, crossfadeRect, 1.0), gainB(curveB, crossfadeRect, 1.0);
        for (int32_t x = rect.left - 1; x <= rect.right + 1; ++x) {
            const double ga = gainA.at(x), gb = gainB.at(x);
            uint8_t* ca = column(columnsA, x);
            uint8_t* cb = column(columnsB, x);
            for (int32_t i = 0; i < channels * 2; ++i) {
                ca[i] = uint8_t(std::clamp(int32_t(ca[i] * ga), 0, 255));
                cb[i] = uint8_t(std::clamp(int32_t(cb[i] * gb), 0, 255));
            }
        }
        a->renderColumns(device, rect, columnsA, 1, style);
        PAudioImageStyle other = style;
        // The second clip is told apart by the inverted pen colour and has its own vertical scale.
        other.pen.color = invertedColor(style.pen.color);
        other.verticalScale = verticalScaleB;
        a->renderColumns(device, rect, columnsB, 1, other);
        return true;
    }
    PAudioImageStyle mixed = style;
    // The scales are folded into the two gains below, so the style must carry 1.0 or the first
    // clip's scale would count twice.
    mixed.verticalScale = 1.0;
    const FramedCurve gainA(curveA, crossfadeRect, style.verticalScale);
    const FramedCurve gainB(curveB, crossfadeRect, verticalScaleB);
    // Includes the columns just outside both edges, because the outlines join to them and unscaled
    // values would bend the last segments.
    for (int32_t x = rect.left - 1; x <= rect.right + 1; ++x) {
        const double ga = gainA.at(x), gb = gainB.at(x);
        uint8_t* ca = column(columnsA, x);
        // The bytes of both clips are weighted, added and limited to 255. With gains of 0.5, bytes
        // 100 and 60 give 80; with gains of 1.0, bytes 200 and 100 stop at 255.
        const uint8_t* cb = column(columnsB, x);
        for (int32_t i = 0; i < channels * 2; ++i)
            ca[i] = uint8_t(std::clamp(int32_t(ca[i] * ga + cb[i] * gb), 0, 255));
    }
    return a->renderColumns(device, rect, columnsA, 1, mixed);
}

// Crossfade display for zooms under one frame per pixel. Both clips are read from their own
// positions, but drawn on the first clip's frame grid, frame i of one paired with frame i of the
// other.
bool PAudioImage::drawCrossfadeSamples(PAudioImage* a, PAudioImage* b, UDrawDevice& device, const URect& rect,
                                       const URect& crossfadeRect, const PAudioImageStyle& style, double startPixelA,
                                       double startPixelB, MInterpolator* curveA, MInterpolator* curveB,
                                       double framesPerPixel, double verticalScaleB)
{
    if (!a || !b || !a->data_ || !b->data_ || !a->data_->getStream() || !b->data_->getStream() ||
        framesPerPixel <= 0)
        return false;
    AudioStream* streamA = a->data_->getStream();
    const PAudioImageLanes lanes(rect, streamA->getNumChannels(), style.verticalOffset);
    a->drawGrid(device, rect, style, lanes);
    FloatReader readerA(streamA), readerB(b->data_->getStream());
    // Channel counts must agree, since one stride n indexes both sample buffers.
    if (!readerA.isOpen() || !readerB.isOpen() || readerA.channels() != readerB.channels())
        return false;
    const double fpp = framesPerPixel, ppf = 1.0 / fpp, x0 = double(rect.left) - startPixelA;
    // Negative scales become 0, which makes the framed curves below silent, so that clip
    // contributes a flat line.
    const double scaleA = std::max(style.verticalScale, 0.0), scaleB = std::max(verticalScaleB, 0.0);
    // Frames before the first are had from frame 0 on.
    const int64_t firstA = std::max<int64_t>(int64_t(startPixelA * fpp - 2.0), 0);
    const int64_t firstB = std::max<int64_t>(int64_t(startPixelB * fpp - 2.0), 0);
    if (!readerA.positionAt(firstA) || !readerB.positionAt(firstB))
        return false;
    // Covers the width plus 4 frames, matching the 2 taken before the start: 99 pixels at 0.25
    // frames per pixel give 28.
    const auto wanted = int64_t(fpp * (rect.right - rect.left) + 4.0);
    static std::vector<float> samplesA, samplesB;
    const int64_t frames = readerA.read(samplesA, wanted);
    // Frames are combined by index, so both readers must deliver the same number; a clip that ends
    // sooner gives false.
    if (frames < 1 || readerB.read(samplesB, wanted) != frames)
        return false;
    // The curves are framed to pixels, so a sample times the gain is already a distance from the
    // centre. With half 50, scale 1.0 and a fade of 0.5, a sample of 0.4 lies 10 pixels above it.
    const FramedCurve gainA(curveA, crossfadeRect, lanes.half * scaleA);
    const FramedCurve gainB(curveB, crossfadeRect, lanes.half * scaleB);
    const int32_t n = readerA.channels();
    UPen second = style.pen;
    if (style.isOutline())
        second.color = invertedColor(style.pen.color);
    forEachLane(device, lanes, [&](int32_t c) {
        const double centre = lanes.centre(c);
        auto sampleA = [&](int64_t i) { return double(samplesA[size_t(i * n + c)]); };
        auto sampleB = [&](int64_t i) { return double(samplesB[size_t(i * n + c)]); };
        // Set again for each lane, because the outline branch leaves the second pen on the device.
        device.setPen(style.pen);
        if (style.isOutline()) {
            drawSteps(device, x0, ppf, firstA, frames,
                      [&](int64_t i, int32_t end) { return int32_t(centre - sampleA(i) * gainA.at(end)); });
            device.setPen(second);
            drawSteps(device, x0, ppf, firstA, frames,
                      [&](int64_t i, int32_t end) { return int32_t(centre - sampleB(i) * gainB.at(end)); });
        } else {
            // The clips are summed before drawing, as one line. With both gains at 25 pixels,
            // samples 0.4 and 0.2 give 10 + 5 = 15 pixels above the centre, and opposite samples
            // cancel out.
            drawSteps(device, x0, ppf, firstA, frames, [&](int64_t i, int32_t end) {
                return int32_t(centre - (sampleB(i) * gainB.at(end) + sampleA(i) * gainA.at(end)));
            });
        }
    });
    return true;
}

} // namespace lumetra
