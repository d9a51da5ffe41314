// Waveform drawing from column values: the lanes of a rectangle, the grid lines, the
// filled and outlined renderers, the drawing entries and the construction texts.
#include "audio/images/AudioImage.h"
#include "project/tracks/waveform/PAudioImageStyle.h"

#include "audio/fades/MInterpolator.h"
#include "audio/files/streams/AudioStream.h"
#include "foundation/text/UTranslator.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UGeometry.h"
#include "ui/draw/ULineBatch.h"
#include "ui/draw/UScheme.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumetra {

// Only the scale and the flags are set here; the pen, colours, offset and gain curve keep the
// defaults declared with the fields, and a caller changes them afterwards as renderWithPen does.
PAudioImageStyle::PAudioImageStyle(int32_t flags, double scale) : verticalScale(scale), styleFlags(flags) {}

// The channel count is clamped to 0..8, and a count of 0 gives height 0 instead of a division by
// zero. Heights are whole pixels: 101 rows for 2 channels give lanes of 50 with half 25, and the
// last row belongs to no lane. The initialisers depend on the field order, since height reads
// count and half reads height.
PAudioImageLanes::PAudioImageLanes(const URect& rect, int32_t channels, int32_t verticalOffset)
    : count(std::clamp(channels, 0, kMaxLanes)), height(count > 0 ? (rect.bottom - rect.top) / count : 0),
      half(height / 2), left(rect.left), top(rect.top), right(rect.right), offset(verticalOffset)
{
}

URect PAudioImageLanes::laneRect(int32_t lane) const
{
    // The drawing loops include the column at right, so the edge goes one past it. The vertical
    // offset is left out on purpose of the rectangle: it moves the centre, while the clip stays on
    // the lane.
    return URect(left, laneTop(lane), right + 1, laneTop(lane) + height);
}

namespace {

// A column value's top and bottom points in a lane.
struct ColumnPoints {
    int32_t top;
    int32_t bottom;
    // True when both stored bytes are 0. The gain plays no part, so a column scaled down to
    // nothing is not silent.
    bool silent;
};

// Turns stored column bytes into pixel points of a lane. It borrows the columns and the gain
// curve, so both must outlive it. The divisor 510 is twice 255: a byte of 255 reaches half the
// lane height at scale 1.0.
class ColumnMapper {
public:
    ColumnMapper(const PAudioImageStyle& style, const PAudioImageLanes& lanes, const uint8_t* columns,
                 int32_t columnBytes, int32_t startIndex)
        : curve_(style.gainCurve), columns_(columns), bytes_(columnBytes), start_(startIndex), left_(lanes.left)
    {
        // Single precision, as the stored scale has always been.
        scale_ = float(lanes.height) / 510.0f;
        if (style.verticalScale != 1.0)
            scale_ = float(double(scale_) * style.verticalScale);
    }

    // Pixel x of the lane whose centre is given; the gain is taken at gainX.
    ColumnPoints at(int32_t x, int32_t channel, int32_t centre, int32_t gainX) const
    {
        // startIndex is the column that falls on lanes.left, and a column holds a pair of bytes
        // per channel, upward reach first. With left 10, start 1 and 4 bytes per column, x 12 in
        // channel 1 reads offset (1 + 2) * 4 + 2 = 14. Asking for x = left - 1 needs a start index
        // of at least 1.
        const uint8_t* value = columns_ + int64_t(start_ + (x - left_)) * bytes_ + 2 * channel;
        const double g = curve_ ? curve_->getValue(double(gainX)) : 1.0;
        // y grows downward, so the first byte is subtracted and the second added. For a lane 100
        // high with centre 50 and no gain, the bytes 100 and 60 give 30.39 and 61.76, cut to 30
        // and 61.
        return {int32_t(double(centre) - g * value[0] * double(scale_)),
                int32_t(double(centre) + g * value[1] * double(scale_)), value[0] == 0 && value[1] == 0};
    }
    ColumnPoints at(int32_t x, int32_t channel, int32_t centre) const { return at(x, channel, centre, x); }

private:
    MInterpolator* curve_;
    const uint8_t* columns_;
    int32_t bytes_;
    int32_t start_;
    int32_t left_;
    float scale_;
};

bool isBlack(const UColor& color)
{
    const UColor black(UColor::kBlack);
    return color.red == black.red && color.green == black.green && color.blue == black.blue;
}

// Adds one vertical line per column to the batch. Silent columns add nothing, so a zero line drawn
// earlier stays visible there. The caller must flush before it changes the clip.
void fillLane(ULineBatch& batch, const ColumnMapper& map, const PAudioImageLanes& lanes, int32_t lane)
{
    const int32_t centre = lanes.centre(lane);
    for (int32_t x = lanes.left; x <= lanes.right; ++x) {
        const ColumnPoints p = map.at(x, lane, centre);
        if (!p.silent)
            batch.addLine(x, p.top, x, p.bottom);
    }
}

// Draws the two edges as segments from column to column, with a short stub of up to 3 pixels
// towards the centre at columns that are not silent. Besides the visible columns it reads one to
// the right, and one to the left when startIndex is above 0.
void outlineLane(ULineBatch& batch, const ColumnMapper& map, const PAudioImageLanes& lanes, int32_t lane,
                 int32_t startIndex)
{
    const int32_t centre = lanes.centre(lane);
    bool havePrevious = false;
    int32_t previousTop = 0, previousBottom = 0;
    // With a stored column before the left edge, the first segments enter from left - 1. Without
    // one, the first visible column has nothing to join to and only sets the starting points.
    if (startIndex > 0) {
        const ColumnPoints before = map.at(lanes.left - 1, lane, centre);
        previousTop = before.top;
        previousBottom = before.bottom;
        havePrevious = true;
    }
    for (int32_t x = lanes.left; x <= lanes.right; ++x) {
        const ColumnPoints p = map.at(x, lane, centre);
        if (havePrevious)
            batch.addLine(x - 1, previousTop, x, p.top);
        if (!p.silent) {
            // The limit keeps the stub from crossing the centre: with centre 50, a top of 30 ends
            // at 33, but a top of 48 ends at 50.
            batch.addLine(x, p.top, x, std::min(p.top + 3, centre));
            if (havePrevious)
                batch.addLine(x - 1, previousBottom, x, p.bottom);
            batch.addLine(x, p.bottom, x, std::max(p.bottom - 3, centre));
            previousBottom = p.bottom;
        } else {
            // Both points of a silent column lie on the centre, so the next bottom segment starts
            // from there.
            previousBottom = p.top;
        }
        previousTop = p.top;
        havePrevious = true;
    }
    // The column past the right edge must exist in the buffer. Its gain is taken at right, the
    // last visible pixel, not at its own x.
    const ColumnPoints after = map.at(lanes.right + 1, lane, centre, lanes.right);
    batch.addLine(lanes.right, previousTop, lanes.right + 1, after.top);
    batch.addLine(lanes.right, previousBottom, lanes.right + 1, after.bottom);
}

void outlinePolyline(UDrawDevice& device, const ColumnMapper& map, const PAudioImageLanes& lanes, int32_t lane,
                     int32_t startIndex, bool bottom)
{
    const int32_t centre = lanes.centre(lane);
    const int32_t first = startIndex > 0 ? lanes.left - 1 : lanes.left;
    // Points run from first to right + 1 inclusive. With left 0, right 99 and a column before,
    // that is -1 to 100, or 102 points. The limit keeps the count within 16 bits.
    UPolygon line(uint16_t(std::min(lanes.right + 2 - first, 0xFFFF)));
    for (int32_t x = first; x <= lanes.right + 1; ++x) {
        const ColumnPoints p = map.at(x, lane, centre, std::min(x, lanes.right));
        const UPoint at(x, bottom ? p.bottom : p.top);
        x == first ? line.moveTo(at) : line.lineTo(at);
    }
    device.drawPolyline(line);
}

// The process-wide column buffers of the entries: grown, never freed.
uint8_t* columnBuffer(std::vector<uint8_t>& buffer, int64_t bytes)
{
    // The buffer only grows, so its size may exceed what this call needs. The values last until
    // the next call that uses the same buffer, and a growth can move the data, so the pointer must
    // not be kept.
    if (int64_t(buffer.size()) < bytes)
        buffer.resize(size_t(bytes));
    return buffer.data();
}

} // namespace

// Runs before the waveform, which therefore lies over these lines. Zero lines set a whole pen,
// while the other two kinds change the pen colour alone.
void PAudioImage::drawGrid(UDrawDevice& device, const URect& rect, const PAudioImageStyle& style,
                           const PAudioImageLanes& lanes)
{
    auto line = [&](int32_t y) {
        device.moveTo(UPoint(rect.right + 1, y));
        device.lineTo(UPoint(rect.left, y));
    };
    if (style.styleFlags & PAudioImageStyle::kZeroLines) {
        device.setPen(UPen(style.lineColor));
        // The vertical offset can push a centre out of its lane; such a line is dropped rather
        // than drawn in a neighbour's lane.
        for (int32_t c = 0; c < lanes.count; ++c)
            if (lanes.isInside(c, lanes.centre(c)))
                line(lanes.centre(c));
    }
    if (style.styleFlags & PAudioImageStyle::kSeparators) {
        device.setPenColor(style.separatorColor);
        // Starts at lane 1, since separators lie between lanes: n lanes give n - 1 lines,
        // unaffected by the vertical offset.
        for (int32_t c = 1; c < lanes.count; ++c)
            line(lanes.laneTop(c));
    }
    if (style.styleFlags & PAudioImageStyle::kHalfLevelLines) {
        device.setPenColor(style.halfLevelColor);
        // A scale of 0 or less draws no waveform, but the half level lines then still appear,
        // placed as for scale 1.0.
        const double f = style.verticalScale > 0 ? style.verticalScale : 1.0;
        for (int32_t c = 0; c < lanes.count; ++c) {
            // Half level follows the zoom. In a lane from 0 to 100 with centre 50, scale 1.0 gives
            // a reach of 25 and lines at 25 and 75; scale 2.0 gives 0 and 100, which lie on the
            // edges and are not drawn.
            const double centre = lanes.centre(c), reach = (lanes.half * 0.5) * f;
            for (const auto y : {int32_t(std::ceil(centre - reach)), int32_t(std::ceil(centre + reach))})
                if (lanes.isInside(c, y))
                    line(y);
        }
    }
}

// Common end of the column paths. The buffer must hold startIndex columns before rect.left, those
// from left to right inclusive, and one more for the outlines. Without columns, or with a scale of
// 0 or less, the grid alone is drawn and the result is still true.
bool PAudioImage::renderColumns(UDrawDevice& device, const URect& rect, const uint8_t* columns, int32_t startIndex,
                                const PAudioImageStyle& style)
{
    const int32_t bytes = getColumnBytes();
    const PAudioImageLanes lanes(rect, bytes / 2, style.verticalOffset);
    drawGrid(device, rect, style, lanes);
    if (!columns || style.verticalScale <= 0 || lanes.count == 0)
        return true;
    const ColumnMapper map(style, lanes, columns, bytes, startIndex);
    URect clip;
    device.getClipRect(clip);
    {
        ULineBatch batch(device);
        for (int32_t c = 0; c < lanes.count; ++c) {
            // Intersecting with the saved clip keeps drawing inside what the caller allowed as
            // well as inside the lane.
            URect laneClip = lanes.laneRect(c);
            laneClip.intersect(clip);
            device.setClipRect(laneClip);
            if (style.isFilledOutline()) {
                // The outline is black, so a black fill would hide it; the copy of the pen turns
                // white in that case and the caller's style is untouched.
                UPen fill = style.pen;
                if (isBlack(fill.color))
                    fill.color = UColor(UColor::kWhite);
                batch.setPen(fill);
                fillLane(batch, map, lanes, c);
                // The outline goes straight to the device, so the waiting fill lines must be drawn
                // first or they would cover it.
                batch.flush();
                device.setPenColor(UColor::kBlack);
                device.setPen(UPen(UColor::kBlack));
                outlinePolyline(device, map, lanes, c, startIndex, false);
                outlinePolyline(device, map, lanes, c, startIndex, true);
                continue;
            }
            batch.setPen(style.pen);
            if (style.isOutline())
                outlineLane(batch, map, lanes, c, startIndex);
            else
                fillLane(batch, map, lanes, c);
            // The clip changes with the lane: what waits is drawn inside this one.
            batch.flush();
        }
    }
    // Restored after the batch's scope has closed, so nothing batched is drawn with the wider
    // clip.
    device.setClipRect(clip);
    return true;
}

// Takes the look from the device's current pen, and the zero lines get the same colour. The column
// buffer must meet the same size rule as for renderColumns.
bool PAudioImage::renderWithPen(UDrawDevice& device, const URect& rect, const uint8_t* columns, int32_t startIndex,
                                double verticalScale, int32_t styleFlags)
{
    PAudioImageStyle style(styleFlags, verticalScale);
    style.pen = device.getPen();
    style.lineColor = style.pen.color;
    return renderColumns(device, rect, columns, startIndex, style);
}

bool PAudioImage::drawConstructionText(UDrawDevice& device, const URect& rect, double startPixel, int32_t kind)
{
    if (UScheme* scheme = UScheme::getCurrentScheme()) {
        UFont font = scheme->getFont(5);
        font.setColor(UColor(UColor::kBlack));
        device.setFont(font);
    }
    const char* text = tr(kind == 0 ? "Image under construction..." : "Image construction error");
    // The distance between repeats is the text width plus 20 pixels. It is at least 1, because it
    // is used as a divisor and drives the loop below.
    const int64_t step = std::max(device.getTextWidth(text) + 20, 1);
    // Repeats are anchored to pixel 0 of the waveform, so the text scrolls with it. With left 0,
    // startPixel 1000 and step 150, x starts at -1000 and is moved on by (1000 / 150 - 1) * 150 =
    // 750 to -250.
    int64_t x = int64_t(rect.left) - int64_t(startPixel);
    // Repeats wholly left of the rectangle are skipped, not drawn.
    if (x + step < rect.left)
        x += ((int64_t(rect.left) - x) / step - 1) * step;
    URect at(int32_t(x), rect.top, int32_t(x + rect.getWidth()), rect.bottom);
    while (at.left < rect.right) {
        device.drawTextInRect(text, at, 1, 5);
        at.offset(int32_t(step), 0);
    }
    return true;
}

// The checks run from cheap to costly: no stream, recording or a bad zoom give false, a running or
// failed build gives the text, and only then are values prepared.
bool PAudioImage::draw(UDrawDevice& device, const URect& rect, double startPixel, double framesPerPixel,
                       const PAudioImageStyle& style)
{
    if (!data_ || !data_->getStream() || data_->getStream()->isRecording() || framesPerPixel <= 0)
        return false;
    // Evaluated afresh at each use, because preparing the values further down can leave the image
    // under construction.
    const auto underConstruction = [&] { return isBusy() || (data_->getFlags() & AudioImage::kBuilding); };
    if (underConstruction())
        return drawConstructionText(device, rect, startPixel, 0);
    if (data_->getFlags() & AudioImage::kBuildFailed)
        return drawConstructionText(device, rect, startPixel, 1);
    if (framesPerPixel < 1.0)
        return drawSamples(device, rect, startPixel, framesPerPixel, style);
    const int32_t columns = rect.right - rect.left + 1;
    if (columns < 0)
        return false;
    static std::vector<uint8_t> buffer;
    // One column more than the visible ones, for the outline's last segment to right + 1.
    uint8_t* values = columnBuffer(buffer, int64_t(columns + 1) * getColumnBytes());
    // ensureComplete runs only after prepareValues has succeeded. If either fails, a build in
    // progress shows its text; otherwise the caller gets false.
    if (prepareValues() && data_->ensureComplete())
        sampleColumns(values, startPixel, columns + 1, framesPerPixel, true);
    else if (underConstruction())
        return drawConstructionText(device, rect, startPixel, 0);
    else
        return false;
    return renderColumns(device, rect, values, 0, style);
}

// Unlike draw, this accepts a stream that is being recorded, provided a recording builder exists,
// and takes its values from getColumnValues.
bool PAudioImage::drawPeaks(UDrawDevice& device, const URect& rect, double startPixel, double framesPerPixel,
                            const PAudioImageStyle& style)
{
    if (!data_ || !data_->getStream() || framesPerPixel <= 0)
        return false;
    if (data_->getStream()->isRecording() && !hasRecordingBuilder())
        return false;
    const auto underConstruction = [&] { return isBusy() || (data_->getFlags() & AudioImage::kBuilding); };
    if (underConstruction())
        return drawConstructionText(device, rect, startPixel, 0);
    if (data_->getFlags() & AudioImage::kBuildFailed)
        return drawConstructionText(device, rect, startPixel, 1);
    // drawSamples refuses an image with a recording builder, so at this zoom the result is false
    // for one.
    if (framesPerPixel < 1.0)
        return drawSamples(device, rect, startPixel, framesPerPixel, style);
    const int32_t columns = rect.right - rect.left + 1;
    if (columns < 0)
        return false;
    // The outline reads the column before the left edge when there is one.
    const bool before = (style.styleFlags & PAudioImageStyle::kOutline) && startPixel > 0;
    // For a rectangle from 0 to 99 this is 101 columns, or 102 with the one before the left edge.
    // The start pixel and the start index below must shift by that same column.
    const int32_t count = columns + (before ? 2 : 1);
    static std::vector<uint8_t> buffer;
    uint8_t* values = columnBuffer(buffer, int64_t(count) * getColumnBytes());
    if (!getColumnValues(values, before ? startPixel - 1 : startPixel, count, framesPerPixel))
        return underConstruction() ? drawConstructionText(device, rect, startPixel, 0) : false;
    return renderColumns(device, rect, values, before ? 1 : 0, style);
}

} // namespace lumetra
