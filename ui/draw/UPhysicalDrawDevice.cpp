/*
 * Draws lines, shapes, text and bitmaps into a raster port, while pen, brush, font and clip are
 * kept on the device. A drawing method first runs a prepare operation, which compares the settings
 * it needs with a cache of what the port holds, pushes the differences and reports whether drawing
 * can go on. The attribute setters therefore leave the port alone. Code that sets the port
 * directly must bring the cache into line or restore the port, or a later push would be skipped
 * wrongly. The port is the device's own or else the current one of a program-wide switch.
 */
#include "ui/draw/UPhysicalDrawDevice.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/object/FClass.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Graphics.h"
#include "platform/raster/Port.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"

namespace lumetra {

namespace {

constexpr int32_t kPlatformMin = -32766;
constexpr int32_t kPlatformMax = 32767;

// Clamps before narrowing, because a bare cast would wrap: 40000 becomes 32767 here, where
// int16_t(40000) would give -25536 and put the shape on the other side.
inline int16_t platformCoordinate(int32_t v) { return int16_t(std::clamp(v, kPlatformMin, kPlatformMax)); }

// URect::toPlatformRect, inline for the drawing calls.
inline raster::Rect platformRect(const URect& r)
{
    return raster::Rect{platformCoordinate(r.top), platformCoordinate(r.left), platformCoordinate(r.bottom),
                        platformCoordinate(r.right)};
}

// A mode other than or and xor falls back to copy.
raster::PenMode platformMode(uint16_t mode)
{
    switch (mode) {
    case kDrawModeOr: return raster::PenMode::PatOr;
    case kDrawModeXor: return raster::PenMode::PatXor;
    default: return raster::PenMode::PatCopy;
    }
}

raster::Rgb rgbOf(const UColor& c)
{
    raster::Rgb rgb;
    c.getPlatformColor(rgb);
    return rgb;
}

// Palette colours are set as entries of the port's table, plain ones as RGB.
void setFore(raster::Port& port, const UColor& c)
{
    if (c.index >= 0)
        port.setForeIndex(c.index);
    else
        port.setForeColor(raster::Rgb{c.red, c.green, c.blue});
}

void setBack(raster::Port& port, const UColor& c)
{
    if (c.index >= 0)
        port.setBackIndex(c.index);
    else
        port.setBackColor(raster::Rgb{c.red, c.green, c.blue});
}

// Palette index first; two plain colours by their components.
bool sameColor(const UColor& a, const UColor& b) { return a == b; }

// Null when the brush has no bitmap pattern or the pattern is not a UBitmap; fillRect and fillOval
// then paint without a tile.
const raster::PixelMap* patternPixelsOf(const UBrush& brush)
{
    auto* bitmap = dynamic_cast<UBitmap*>(brush.getBitmapPattern());
    return bitmap ? bitmap->getPixels() : nullptr;
}

// Drawing and measuring both cut the text here, at 255 bytes, so a measured width matches what is
// drawn. A null text becomes an empty view.
std::string_view firstCharacters(const char* text)
{
    if (!text)
        return {};
    return std::string_view(text, strnlen(text, 255));
}

} // namespace

// Puts in values that stand for "not known", such as colour index -2 and pen size -1, so that the
// next prepare operation pushes its settings again. The observer stays attached.
void UPortStateCache::clear()
{
    foreColor = UColor();
    foreColor.index = -2;
    backColor = UColor();
    backColor.index = -2;
    penMode = -1;
    penSize = -1;
    penPattern = -1;
    backPattern = -1;
    patternPixels = nullptr;
    clip = URect(-kClearedClip, -kClearedClip, kClearedClip, kClearedClip);
}

namespace {

// Every device alive, so that a port that goes away can be taken out of their saved ports.
std::vector<UPhysicalDrawDevice*>& liveDevices()
{
    // Never destroyed: devices may outlive the static objects of the program.
    static auto* devices = new std::vector<UPhysicalDrawDevice*>();
    return *devices;
}

} // namespace

// Joins the list that forgetPort walks; the destructor takes the device out again, so the list
// holds no dangling pointers.
UPhysicalDrawDevice::UPhysicalDrawDevice() { liveDevices().push_back(this); }

UPhysicalDrawDevice::~UPhysicalDrawDevice()
{
    // A cache the device does not own is left for its owner to delete.
    if (ownsStateCache_)
        delete stateCache_;
    std::vector<UPhysicalDrawDevice*>& devices = liveDevices();
    devices.erase(std::find(devices.begin(), devices.end(), this));
}

// Takes a port out of the switch and out of the live devices. The pointer is only compared, never
// followed.
void UPhysicalDrawDevice::forgetPort(const raster::Port* port)
{
    if (!port)
        return;
    if (portSwitch().port() == port)
        portSwitch().setPort(nullptr);
    for (UPhysicalDrawDevice* device : liveDevices()) {
        if (device->savedPort_ == port)
            device->savedPort_ = nullptr;
        if (device->preparedPort_ == port)
            device->preparedPort_ = nullptr;
        // Clearing port_ alone would make getPort fall back to the switch's current port, and the
        // device would start drawing into a port that is not its own. portGone_ makes getPort
        // return null instead, so the prepare operations refuse to draw.
        if (device->port_ == port) {
            device->port_ = nullptr;
            device->portGone_ = true;
        }
    }
}

// One switch serves the whole program, so a device without a port of its own follows whichever
// port is current at the time of the call.
raster::PortSwitch& UPhysicalDrawDevice::portSwitch()
{
    static raster::PortSwitch current;
    return current;
}

raster::Port* UPhysicalDrawDevice::getPort() const
{
    if (portGone_)
        return nullptr;
    return port_ ? port_ : portSwitch().port();
}

UPortStateCache* UPhysicalDrawDevice::initStateCache() { return new UPortStateCache(); }

void UPhysicalDrawDevice::clearStateCache()
{
    if (stateCache_)
        stateCache_->clear();
}

namespace {

// --- Pushing settings ---------------------------------------------------------------------------
// The cache comes in as a reference, so a prepare operation loads the pointer once.

[[gnu::cold, gnu::noinline]] void tell(UPortStateObserver* observer, UPortAttribute attribute)
{
    observer->pushed(attribute);
}

// The observer is for tests and benchmarks: its call stays off the drawing path.
[[gnu::always_inline]] inline void told(const UPortStateCache& cache, UPortAttribute attribute)
{
    if (cache.observer) [[unlikely]]
        tell(cache.observer, attribute);
}

// The push helpers share one pattern: return if the cache already holds the value, otherwise set
// the port, record the value and tell the observer. Setting the port without recording it would
// leave the cache describing an older state.
[[gnu::always_inline]] inline void pushForeColor(UPortStateCache& cache, raster::Port& port, const UColor& color)
{
    if (sameColor(cache.foreColor, color))
        return;
    setFore(port, color);
    cache.foreColor = color;
    told(cache, UPortAttribute::ForeColor);
}

[[gnu::always_inline]] inline void pushBackColor(UPortStateCache& cache, raster::Port& port, const UColor& color)
{
    if (sameColor(cache.backColor, color))
        return;
    setBack(port, color);
    cache.backColor = color;
    told(cache, UPortAttribute::BackColor);
}

[[gnu::always_inline]] inline void pushPenMode(UPortStateCache& cache, raster::Port& port, uint16_t mode)
{
    // The platform's mode is compared, not the draw mode, so two draw modes that both map to
    // PatCopy cause no second push.
    const int16_t platform = int16_t(platformMode(mode));
    if (cache.penMode == platform)
        return;
    port.setPenMode(raster::PenMode(platform));
    cache.penMode = platform;
    told(cache, UPortAttribute::PenMode);
}

[[gnu::always_inline]] inline void pushPenPattern(UPortStateCache& cache, raster::Port& port, uint16_t pattern)
{
    if (cache.penPattern == int16_t(pattern))
        return;
    port.setPenPattern(raster::standardPattern(pattern));
    cache.penPattern = int16_t(pattern);
    told(cache, UPortAttribute::PenPattern);
}

[[gnu::always_inline]] inline void pushBackPattern(UPortStateCache& cache, raster::Port& port, uint16_t pattern)
{
    if (cache.backPattern == int16_t(pattern))
        return;
    port.setBackPattern(raster::standardPattern(pattern));
    cache.backPattern = int16_t(pattern);
    told(cache, UPortAttribute::BackPattern);
}

[[gnu::always_inline]] inline void pushPenSize(UPortStateCache& cache, raster::Port& port, int32_t width)
{
    // Clamped before the comparison, so the cache holds exactly what the port was given: a width
    // of 40000 is sent and remembered as 32767, a negative one as 0.
    const int16_t size = int16_t(std::clamp<int32_t>(width, 0, INT16_MAX));
    if (cache.penSize == size)
        return;
    port.setPenSize(size, size);
    cache.penSize = size;
    told(cache, UPortAttribute::PenSize);
}

} // namespace

// Clips change once per port or view, not per drawing call.
[[gnu::noinline]] void UPhysicalDrawDevice::pushClip(UPortStateCache& cache, raster::Port& port)
{
    port.setClip(platformRect(clip_));
    // The cache keeps the clip as the device holds it, not as clamped to 16 bits. Otherwise a clip
    // beyond the platform's range would differ from the cached one each time and be pushed before
    // every drawing call.
    cache.clip = clip_;
    told(cache, UPortAttribute::Clip);
}

// The last step of the prepare operations. It notes the port for preparedPort() and returns false
// for an empty clip, which lets callers skip drawing that could not show.
[[gnu::always_inline]] inline bool UPhysicalDrawDevice::applyClipTo(UPortStateCache& cache, raster::Port& port)
{
    if (cache.clip != clip_) [[unlikely]]
        pushClip(cache, port);
    preparedPort_ = &port;
    return !cache.clip.isEmpty();
}

bool UPhysicalDrawDevice::applyClip()
{
    raster::Port* port = getPort();
    if (!port || !stateCache_)
        return false;
    return applyClipTo(*stateCache_, *port);
}

// Gets the port ready for outlines and lines from the pen's settings. False means that there is no
// port, no cache or an empty clip, and the caller must not draw; the same holds for the other
// prepare operations.
bool UPhysicalDrawDevice::prepareFrame()
{
    raster::Port* port = getPort();
    if (!port || !stateCache_)
        return false;
    UPortStateCache& cache = *stateCache_;
    pushForeColor(cache, *port, pen_.color);
    pushPenMode(cache, *port, pen_.mode);
    pushPenPattern(cache, *port, pen_.pattern);
    pushPenSize(cache, *port, pen_.width);
    return applyClipTo(cache, *port);
}

bool UPhysicalDrawDevice::prepareFill()
{
    raster::Port* port = getPort();
    if (!port || !stateCache_)
        return false;
    UPortStateCache& cache = *stateCache_;
    // Foreground and background both take the brush colour, so a fill goes on from whatever frame
    // or text colours were pushed before.
    pushForeColor(cache, *port, brush_.color);
    pushBackColor(cache, *port, brush_.color);
    pushPenMode(cache, *port, brush_.mode);
    pushPenPattern(cache, *port, pen_.pattern);
    pushBackPattern(cache, *port, brush_.pattern);
    // Refreshed on every fill: the brush's bitmap may have been replaced.
    cache.patternPixels = patternPixelsOf(brush_);
    told(cache, UPortAttribute::PatternPixels);
    return applyClipTo(cache, *port);
}

// Pushes the background colour and pattern only; the cached foreground and pen settings stay valid
// for the next frame.
bool UPhysicalDrawDevice::prepareErase()
{
    raster::Port* port = getPort();
    if (!port || !stateCache_)
        return false;
    UPortStateCache& cache = *stateCache_;
    pushBackColor(cache, *port, brush_.color);
    pushBackPattern(cache, *port, brush_.pattern);
    return applyClipTo(cache, *port);
}

bool UPhysicalDrawDevice::prepareText()
{
    raster::Port* port = getPort();
    if (!port || !stateCache_)
        return false;
    UPortStateCache& cache = *stateCache_;
    pushForeColor(cache, *port, font_.color);
    pushBackColor(cache, *port, brush_.color);
    // The font is tracked by a flag on the device instead of a comparison with the cache, so its
    // four port calls run once after each setFont and not for every string.
    if (fontChanged_) {
        port->setTextFont(font_.fontNumber);
        // Only the bold, italic and underline bits reach the port; other style bits are dropped.
        port->setTextFace(uint8_t(font_.style & (UFont::kBold | UFont::kItalic | UFont::kUnderline)));
        port->setTextSize(raster::clamp16(font_.size));
        port->setTextMode(font_.mode == UFont::kOpaque ? raster::TextMode::Copy : raster::TextMode::Or);
        fontChanged_ = false;
        told(cache, UPortAttribute::TextFont);
    }
    return applyClipTo(cache, *port);
}

bool UPhysicalDrawDevice::prepareCopy() { return applyClip(); }

raster::Port& UPhysicalDrawDevice::preparedPort()
{
    // A prepare operation that a derived device replaced may not have noted the port.
    if (!preparedPort_)
        preparedPort_ = getPort();
    return *preparedPort_;
}

// --- Attributes ---------------------------------------------------------------------------------

void UPhysicalDrawDevice::setPenColor(int32_t colour)
{
    pen_.color = UColor(colour);
    pen_.mode = kDrawModeCopy;
    pen_.pattern = kPatternSolid;
    pen_.width = 1;
}

void UPhysicalDrawDevice::setBrushColor(int32_t colour)
{
    brush_.color.setNamed(colour);
    brush_.mode = kDrawModeCopy;
    brush_.pattern = kPatternWhite;
    // A tile left on the brush would win over the new colour, since fillRect and fillOval use the
    // tile whenever there is one.
    if (brush_.getBitmapPattern())
        brush_.setBitmapPattern(nullptr);
}

void UPhysicalDrawDevice::setFont(const UFont& font)
{
    font_.size = font.size;
    font_.style = font.style;
    font_.mode = font.mode;
    font_.factor = font.factor;
    font_.color = font.color;
    font_.fontNumber = font.fontNumber;
    font_.name = font.name;
    // Set even when the font equals the old one; the port calls wait until prepareText.
    fontChanged_ = true;
}

void UPhysicalDrawDevice::setClipRect(const URect& rect)
{
    clip_ = rect;
    // An inverted rectangle collapses onto its right or bottom edge: left 50 and right 20 become
    // 20 and 20, a clip of no width. The port sees the new clip at the next prepare operation.
    if (clip_.right < clip_.left)
        clip_.left = clip_.right;
    if (clip_.bottom < clip_.top)
        clip_.top = clip_.bottom;
}

void UPhysicalDrawDevice::resetState()
{
    brush_.color = UColor(UColor::kWhite);
    brush_.mode = kDrawModeCopy;
    brush_.pattern = kPatternSolid;
    brush_.setBitmapPattern(nullptr);
    pen_.mode = kDrawModeCopy;
    pen_.pattern = kPatternSolid;
    pen_.width = 1;
    pen_.color = UColor(UColor::kBlack);
    clip_ = URect(-kOpenClip, -kOpenClip, kOpenClip, kOpenClip);
    font_.fontNumber = 0;
    // Nothing is pushed here. With the cache cleared, the next prepare operation sends its
    // settings afresh, even those that equal the port's.
    clearStateCache();
}

// One range serves both axes, a little wider than the clip. A clip of left 0, top 0, right 100,
// bottom 200 gives -5 here and 210 from getMaxCoordinate.
int32_t UPhysicalDrawDevice::getMinCoordinate() const { return std::min(clip_.left, clip_.top) - 5; }
int32_t UPhysicalDrawDevice::getMaxCoordinate() const { return std::max(clip_.right, clip_.bottom) + 10; }

// --- Lines --------------------------------------------------------------------------------------

void UPhysicalDrawDevice::lineTo(const UPoint& to)
{
    const UPoint from = penPosition_;
    // The position moves on even when nothing can be drawn, so the next segment still starts where
    // this one ends.
    penPosition_ = to;
    if (!prepareFrame())
        return;
    raster::Port& port = *getPort();
    if (pen_.pattern != kPatternSolid)
        drawDottedLine(port, from, to);
    else
        drawSolidLine(port, from, to);
}

// Cuts the line to the coordinate range before the platform call, since clamping the ends of a
// slanted line to 16 bits would change its slope. Straight lines can be clamped along their own
// axis; slanted ones go through clipLine.
void UPhysicalDrawDevice::drawSolidLine(raster::Port& port, UPoint a, UPoint b)
{
    const int32_t lo = getMinCoordinate();
    const int32_t hi = getMaxCoordinate();
    // A line whose two ends are the same point fails this test and is handled as a vertical one.
    if (a.y == b.y && a.x != b.x) {
        if (a.y < lo || a.y > hi || (a.x < lo && b.x < lo) || (a.x > hi && b.x > hi))
            return;
        a.x = std::clamp(a.x, lo, hi);
        b.x = std::clamp(b.x, lo, hi);
    } else if (a.x == b.x) {
        if (a.x < lo || a.x > hi || (a.y < lo && b.y < lo) || (a.y > hi && b.y > hi))
            return;
        a.y = std::clamp(a.y, lo, hi);
        b.y = std::clamp(b.y, lo, hi);
    } else {
        const bool leftward = a.x > b.x;
        if (!URect(0, 0, hi, hi).clipLine(a, b))
            return;
        // The platform always draws from the left end.
        if (leftward)
            std::swap(a, b);
    }
    // The platform's pen hangs below and to the right of its point: centre it.
    if (pen_.width > 1) {
        // A pen of width 5 gives half 2, so a horizontal line at y 10 starts at row 8 and covers
        // rows 8 to 12.
        const int32_t half = pen_.width / 2;
        a = UPoint(a.x - half, a.y - half);
        b = UPoint(b.x - half, b.y - half);
    }
    port.moveTo(platformCoordinate(a.x), platformCoordinate(a.y));
    port.lineTo(platformCoordinate(b.x), platformCoordinate(b.y));
}

// Sets every second pixel with the pen's colour given directly, so the port's pen size, mode and
// pattern play no part. Straight lines go through run; slanted ones are clipped and stepped along
// their longer axis.
void UPhysicalDrawDevice::drawDottedLine(raster::Port& port, UPoint a, UPoint b)
{
    const int32_t hi = getMaxCoordinate();
    const raster::Rgb colour = rgbOf(pen_.color);
    auto dot = [&](int32_t x, int32_t y) { port.setCPixel(platformCoordinate(x), platformCoordinate(y), colour); };
    // One axis fixed: the dots keep the parity of the start even when it is clipped.
    auto run = [&](int32_t fixed, int32_t from, int32_t to, bool vertical) {
        if (fixed < 0 || fixed > hi)
            return;
        int32_t lower = std::min(from, to), upper = std::max(from, to);
        if (upper < 0 || lower > hi)
            return;
        // Moves the start up next to the visible range without changing odd to even: a line from
        // -7 starts at -1 and goes on with 1, 3, 5, the same pixels as stepping from -7. This also
        // saves walking a long invisible stretch.
        if (lower < 0)
            lower = (lower % 2 != 0) ? -1 : 0;
        upper = std::min(upper, hi);
        for (int32_t v = lower; v <= upper; v += 2)
            vertical ? dot(fixed, v) : dot(v, fixed);
    };
    if (a.x == b.x) {
        run(a.x, a.y, b.y, true);
        return;
    }
    if (a.y == b.y) {
        run(a.y, a.x, b.x, false);
        return;
    }
    if (!URect(0, 0, hi, hi).clipLine(a, b))
        return;
    // Clipping can leave a slanted line with both ends in one column, and the slope below would
    // then divide by zero.
    if (a.x == b.x) {
        run(a.x, a.y, b.y, true);
        return;
    }
    const double m = double(b.y - a.y) / double(b.x - a.x);
    const double c = double(a.y) - m * double(a.x);
    // Steep lines step in y and flat ones in x, which keeps the dots evenly close. From (0,0) to
    // (4,8) the slope is 2, so y 0, 2, 4, 6, 8 gives x 0, 1, 2, 3, 4. Stepping that line in x
    // would leave gaps of four rows.
    if (m > 1 || m < -1) {
        for (int32_t y = std::min(a.y, b.y), end = std::max(a.y, b.y); y <= end; y += 2)
            dot(int32_t((double(y) - c) / m), y);
    } else {
        for (int32_t x = std::min(a.x, b.x), end = std::max(a.x, b.x); x <= end; x += 2)
            dot(x, int32_t(m * double(x) + c));
    }
}

// Takes four numbers per segment and ignores a remainder: a count of 10 draws two segments and
// leaves the last two numbers. The pen position is neither used nor moved.
void UPhysicalDrawDevice::drawLines(int32_t* points, int32_t count)
{
    if (!points || count < 4 || !prepareFrame())
        return;
    raster::Port& port = *getPort();
    const int32_t limit = getMaxCoordinate();
    auto clamp = [limit](int32_t v) { return platformCoordinate(std::clamp(v, -limit, limit)); };
    // In pieces, so that the port paints each piece's straight segments row by row.
    std::array<int, 2048> piece;
    // The array length is a multiple of 4, so a segment is never split between pieces. 1200
    // segments go out in three calls, of 512, 512 and 176.
    for (int32_t at = 0; at + 3 < count;) {
        size_t n = 0;
        for (; n < piece.size() && at + 3 < count; at += 4, n += 4)
            for (int32_t k = 0; k < 4; ++k)
                piece[n + size_t(k)] = clamp(points[at + k]);
        port.drawSegments(std::span(piece.data(), n));
    }
}

// --- Shapes -------------------------------------------------------------------------------------

void UPhysicalDrawDevice::eraseRect(const URect& rect)
{
    if (!prepareErase())
        return;
    getPort()->eraseRect(platformRect(rect));
}

void UPhysicalDrawDevice::frameRect(const URect& rect)
{
    if (rect.isEmpty() || !prepareFrame())
        return;
    getPort()->frameRect(platformRect(rect));
}

void UPhysicalDrawDevice::fillRect(const URect& rect)
{
    if (rect.isEmpty() || !prepareFill())
        return;
    // prepareFill has just noted the port, so it need not be looked up again.
    raster::Port& port = preparedPort();
    if (const raster::PixelMap* tile = stateCache_->patternPixels)
        tilePattern(port, rect, *tile);
    else
        port.paintRect(platformRect(rect));
}

void UPhysicalDrawDevice::tilePattern(raster::Port& port, const URect& rect, const raster::PixelMap& tile)
{
    // Black and white around the copy, so the copy keeps the tile's own colours.
    port.setForeColor(raster::kBlack);
    // These two calls bypass the push helpers, so the cache is corrected by hand below. Without
    // that, the next fill in the same brush colour would find it cached, skip the push and paint
    // in black. The correction also has to come before the early returns.
    port.setBackColor(raster::kWhite);
    stateCache_->foreColor = UColor(UColor::kBlack);
    stateCache_->backColor = UColor(UColor::kWhite);
    URect area = rect;
    if (!area.intersect(clip_))
        return;
    const int32_t w = tile.width(), h = tile.height();
    // The remainders below would divide by zero for a tile with no width or height.
    if (w <= 0 || h <= 0)
        return;
    // Tiles sit on the port's grid (C++'s remainder is the platform's signed one).
    for (int32_t x = area.left - area.left % w; x < area.right; x += w) {
        for (int32_t y = area.top - area.top % h; y < area.bottom; y += h) {
            URect to(x, y, x + w, y + h);
            to.intersect(area);
            if (to.isEmpty())
                continue;
            // The part of the tile that survived the cut, in the tile's own coordinates. For the
            // column at 32 and an area from 37, the target runs from 37 to 48 and the source from
            // 5 to 16.
            const URect from(to.left - x, to.top - y, to.right - x, to.bottom - y);
            raster::copyBits(tile, port, platformRect(from), platformRect(to), raster::CopyMode::SrcCopy);
        }
    }
}

void UPhysicalDrawDevice::fillRoundRect(const URect& rect, int32_t radius)
{
    if (rect.isEmpty() || !prepareFill())
        return;
    const int16_t r = int16_t(radius);
    getPort()->paintRoundRect(platformRect(rect), r, r);
}

// The brush stays black and in xor mode afterwards. setBrushColor puts the mode back to copy, so a
// caller sets the brush again before an ordinary fill.
void UPhysicalDrawDevice::invertRect(const URect& rect)
{
    brush_.mode = kDrawModeXor;
    brush_.color = UColor(UColor::kBlack);
    fillRect(rect);
}

void UPhysicalDrawDevice::frameOval(const URect& rect)
{
    if (!prepareFrame())
        return;
    getPort()->frameOval(platformRect(rect));
}

void UPhysicalDrawDevice::fillOval(const URect& rect)
{
    if (!prepareFill())
        return;
    raster::Port& port = *getPort();
    if (const raster::PixelMap* tile = stateCache_->patternPixels)
        // The tile is only read while the call runs: an aliasing pointer that owns nothing.
        port.fillCOval(platformRect(rect), raster::PixelPattern{std::shared_ptr<const raster::PixelMap>(
                                               std::shared_ptr<const raster::PixelMap>(), tile)});
    else
        port.paintOval(platformRect(rect));
}

void UPhysicalDrawDevice::framePolygon(const UPolygon& polygon)
{
    // Tested once up front so that the pen does not move when nothing can be drawn. Each lineTo
    // prepares again, which costs little because the cache already matches.
    if (polygon.getPointCount() == 0 || !prepareFrame())
        return;
    moveTo(polygon.getPoint(0));
    for (int32_t i = 1; i < polygon.getPointCount(); ++i)
        lineTo(polygon.getPoint(i));
    // Closes the outline, which drawPolyline leaves open.
    lineTo(polygon.getPoint(0));
}

void UPhysicalDrawDevice::drawPolyline(const UPolygon& polygon)
{
    if (polygon.getPointCount() == 0 || !prepareFrame())
        return;
    moveTo(polygon.getPoint(0));
    for (int32_t i = 1; i < polygon.getPointCount(); ++i)
        lineTo(polygon.getPoint(i));
}

void UPhysicalDrawDevice::fillPolygon(const UPolygon& polygon)
{
    if (polygon.getPointCount() == 0 || !prepareFill())
        return;
    std::vector<raster::Point> points;
    points.reserve(size_t(polygon.getPointCount()) + 1);
    // Each coordinate truncated to 16 bits, as the platform's polygons hold them.
    for (int32_t i = 0; i < polygon.getPointCount(); ++i) {
        const UPoint p = polygon.getPoint(i);
        // The platform's point takes the vertical coordinate first. Unlike the other shapes, which
        // clamp, an x of 40000 wraps to -25536 here.
        points.push_back(raster::Point{int16_t(p.y), int16_t(p.x)});
    }
    // Repeats the first point to close the outline; the test for an empty polygon above is what
    // makes front() valid.
    points.push_back(points.front());
    getPort()->paintPolygon(points);
}

// --- Text ---------------------------------------------------------------------------------------

void UPhysicalDrawDevice::drawTextInRect(const char* text, const URect& rect, int32_t flags, int32_t inset)
{
    if (!text)
        return;
    const int32_t w = getTextWidth(text);
    int32_t metrics[4];
    getFontMetrics(metrics);
    const int32_t ascent = metrics[1], descent = metrics[2];
    UPoint at;
    switch (flags & 0x0F) {
    case 1: at.x = rect.left + inset; break;
    case 2: at.x = rect.right - w - inset; break;
    default: at.x = rect.left + (rect.getWidth() - w) / 2; break;
    }
    switch (flags & 0xF0) {
    case 0x10: at.y = rect.top + ascent - descent; break;
    case 0x20: at.y = rect.bottom; break;
    // Centres ascent plus descent and then goes down to the baseline: a height of 20 with ascent 9
    // and descent 3 puts it at (20 - 12) / 2 + 9 = 13 below the top.
    default: at.y = rect.top + (rect.getHeight() - (ascent + descent)) / 2 + ascent; break;
    }
    drawText(text, at);
}

void UPhysicalDrawDevice::drawText(const char* text, const UPoint& at)
{
    if (!text || !prepareText())
        return;
    raster::Port& port = *getPort();
    port.moveTo(platformCoordinate(at.x), platformCoordinate(at.y));
    port.drawString(firstCharacters(text));
}

void UPhysicalDrawDevice::drawChar(char c, const UPoint& at)
{
    const char text[2] = {c, 0};
    drawText(text, at);
}

int32_t UPhysicalDrawDevice::getTextWidth(const char* text)
{
    // Called to get the font into the port before measuring. The result is ignored because text
    // can be measured under an empty clip; only a missing port matters, and that is tested next.
    prepareText();
    const raster::Port* port = getPort();
    if (!port || !text)
        return 0;
    return port->stringWidth(firstCharacters(text));
}

void UPhysicalDrawDevice::getFontMetrics(int32_t metrics[4])
{
    prepareText();
    const raster::Port* port = getPort();
    const raster::FontInfo info = port ? port->fontInfo() : raster::FontInfo{};
    // The line height leaves out the leading, which callers find in metrics[3]. drawTextInRect
    // relies on ascent and descent being at 1 and 2, getTextBounds on the height being at 0.
    metrics[0] = info.ascent + info.descent;
    metrics[1] = info.ascent;
    metrics[2] = info.descent;
    metrics[3] = info.leading;
}

void UPhysicalDrawDevice::getTextBounds(const char* text, URect& bounds)
{
    const int32_t w = getTextWidth(text);
    int32_t metrics[4];
    getFontMetrics(metrics);
    bounds = URect(0, 0, w, metrics[0]);
}

// --- Bitmaps ------------------------------------------------------------------------------------

void UPhysicalDrawDevice::drawBitmapAt(UBitmap* bitmap, const UPoint& at, int32_t mode)
{
    if (!bitmap)
        return;
    const int32_t w = bitmap->getWidth(), h = bitmap->getHeight();
    drawBitmap(bitmap, URect(w, h), URect(at, w, h), mode);
}

void UPhysicalDrawDevice::drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int32_t mode)
{
    if (!bitmap || !prepareCopy())
        return;
    // The bitmap does the copying itself; the device's part is to have the clip in place first.
    bitmap->drawTo(this, source, destination, mode);
}

void UPhysicalDrawDevice::drawBitmapBlended(UBitmap* bitmap, const URect& source, const URect& destination,
                                            int32_t alpha, int32_t)
{
    // The clip is the one last applied.
    UBitmap::drawBlended(bitmap, this, source, destination, alpha);
}

// --- Scrolling ----------------------------------------------------------------------------------

void UPhysicalDrawDevice::scrollRect(const URect& rect, const UPoint& delta)
{
    raster::Port* port = getPort();
    if (!port || !stateCache_ || rect.isEmpty())
        return;
    applyClip();
    const raster::Rect area = platformRect(rect);
    const UDrawPortViews* views = UDrawPortViews::get();
    const UView* window = ownerView_ && views ? views->getWindow(ownerView_) : nullptr;
    // Past this point both views and ownerView_ are known to be set, and repaintStrip relies on
    // that.
    if (!window) {
        // Nothing to repaint the uncovered strips: a plain pixel scroll of the port.
        port->scrollRect(area, delta.x, delta.y);
        port->addDirty(area);
        return;
    }
    // The part of rect that still shows valid pixels after the move. For a rect from 0 to 100 on
    // both axes and a delta of (0, -20) it covers rows 0 to 80, which leaves rows 80 to 100 to
    // repaint.
    URect kept = URect(rect).offset(delta);
    kept.intersect(rect);

    const raster::Region hidden = raster::Region(area).subtracted(port->visibleRegion());
    if (!hidden.isEmpty()) {
        // Partly covered: what the scroll could not fill is repainted as one region.
        const raster::Region vacated = port->scrollRect(area, delta.x, delta.y);
        port->addDirty(area);
        const raster::Region savedClip = port->clip();
        // Set past the cache, as a region cannot be held in the cached rectangle. The clip saved
        // just before goes back once the update is done.
        port->setClip(vacated);
        URect bounds;
        bounds.fromPlatformRect(vacated.bounds());
        {
            // The inner block ends this object before the saved clip is put back.
            UDrawPort drawing(ownerView_);
            views->update(ownerView_, bounds);
        }
        port->setClip(savedClip);
        // The ports inside changed what the platform holds.
        clearStateCache();
        return;
    }
    port->scrollRect(area, delta.x, delta.y);
    port->addDirty(area);
    URect rest = rect;
    if (delta.y != 0) {
        URect strip = rect;
        if (delta.y < 0) {
            strip.top = kept.bottom;
            // Takes the repainted rows out of rest, so that a diagonal scroll does not paint the
            // corner twice. With rows 80 to 100 done and delta.x 10, the second strip is columns 0
            // to 10 of rows 0 to 80 only.
            rest.bottom = kept.bottom;
        } else {
            strip.bottom = kept.top;
            rest.top = kept.top;
        }
        repaintStrip(*port, strip);
    }
    if (delta.x != 0) {
        URect strip = rest;
        if (delta.x < 0)
            strip.left = kept.right;
        else
            strip.right = kept.left;
        repaintStrip(*port, strip);
    }
}

// Narrows the device's clip to the strip while the owner view updates. Only scrollRect's path with
// a window leads here, so the views object is used without a null test.
void UPhysicalDrawDevice::repaintStrip(raster::Port& port, const URect& strip)
{
    const UDrawPortViews* views = UDrawPortViews::get();
    UDrawPort drawing(ownerView_);
    port.addDirty(platformRect(strip));
    const URect saved = clip_;
    setClipRect(strip);
    // Pushed at once, so the strip's clip is in the port before the view starts to draw.
    applyClip();
    views->update(ownerView_, strip);
    setClipRect(saved);
    // The old clip is pushed back as well, so the port and the cache do not keep the strip after
    // the return.
    applyClip();
}

// --- Palettes -----------------------------------------------------------------------------------

// No palette resource is installed with the program, so windows keep their port's
// standard colour table.
void UPhysicalDrawDevice::installPalette(UView*) {}

void registerPhysicalDrawDeviceClasses()
{
    // Registered without a factory function, unlike the concrete palettes, which pass
    // createDefaultInstance.
    registerClass<UPhysicalDrawDevice>(UDrawDevice::classRecord(), nullptr);
}

} // namespace lumetra
