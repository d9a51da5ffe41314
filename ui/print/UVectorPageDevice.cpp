/*
 * Turns drawing calls into paths, text and images on a print page the device borrows. Painting
 * goes through prepare(), which refuses when the page is detached or the clip is empty and
 * otherwise brings the page's clip up to date. The pen, brush or font then sets the page's colour
 * and inversion, a path is built, and a fill or stroke paints it. Colour and inversion stay on the
 * page between operations, so one that depends on them sets them again first. Measuring text needs
 * no page and works after detach().
 */
#include "ui/print/UVectorPageDevice.h"

#include "foundation/object/FClass.h"
#include "platform/print/VectorPage.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Geometry.h"
#include "platform/raster/PixelMap.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UGlyphOutline.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace lumetra {

namespace {

using Rule = print::VectorPage::FillRule;

raster::Rgb rgbOf(const UColor& c)
{
    raster::Rgb rgb;
    c.getPlatformColor(rgb);
    return rgb;
}

// Measuring and drawing both cut the text here, so a width matches what is painted: of 300 bytes
// only the first 255 count. Null gives an empty view.
std::string_view firstCharacters(const char* text)
{
    if (!text)
        return {};
    return std::string_view(text, strnlen(text, 255));
}

// The one place a font becomes a raster spec, shared by measuring and drawing so that both see the
// same face. Style bits other than bold, italic and underline are dropped.
raster::FontSpec specOf(const UFont& font)
{
    return raster::FontSpec{font.fontNumber, raster::clamp16(font.size),
                            uint8_t(font.style & (UFont::kBold | UFont::kItalic | UFont::kUnderline))};
}

// Null when the brush has no bitmap, when its pattern is not a UBitmap, or when the bitmap has no
// pixels; the callers then fill with the plain colour.
const raster::PixelMap* tileOf(const UBrush& brush)
{
    auto* bitmap = dynamic_cast<UBitmap*>(brush.getBitmapPattern());
    return bitmap ? bitmap->getPixels() : nullptr;
}

} // namespace

UVectorPageDevice::UVectorPageDevice(print::VectorPage* page) : page_(page) {}

// Call this before touching page_: the helpers below it use the pointer unchecked.
print::VectorPage* UVectorPageDevice::prepare()
{
    if (!page_ || clip_.isEmpty())
        return nullptr;
    // The clip goes to the page only when it has changed. The flag forces the first one through,
    // whatever value appliedClip_ starts with.
    if (!clipApplied_ || appliedClip_ != clip_) {
        page_->setClip(clip_.left, clip_.top, clip_.right, clip_.bottom);
        appliedClip_ = clip_;
        clipApplied_ = true;
    }
    return page_;
}

void UVectorPageDevice::usePen()
{
    page_->setColor(rgbOf(pen_.color));
    page_->setInverting(pen_.mode == kDrawModeXor);
}

void UVectorPageDevice::useBrush()
{
    page_->setColor(rgbOf(brush_.color));
    page_->setInverting(brush_.mode == kDrawModeXor);
}

// Expects useBrush() to have run and the path to be complete. A bitmap takes precedence over the
// brush's colour.
void UVectorPageDevice::fillWithBrush()
{
    if (const raster::PixelMap* tile = tileOf(brush_))
        page_->fillTiled(Rule::nonZero, *tile);
    else
        page_->fill(Rule::nonZero);
}

// --- Attributes ---------------------------------------------------------------------------------

void UVectorPageDevice::setPenColor(int32_t colour)
{
    // Everything but the colour returns to a plain pen, so a width, dotting or xor mode set
    // earlier is lost.
    pen_.color = UColor(colour);
    pen_.mode = kDrawModeCopy;
    pen_.pattern = kPatternSolid;
    pen_.width = 1;
}

void UVectorPageDevice::setBrushColor(int32_t colour)
{
    brush_.color.setNamed(colour);
    brush_.mode = kDrawModeCopy;
    brush_.pattern = kPatternWhite;
    // A bitmap left in place would still win in fillWithBrush() and hide the new colour.
    if (brush_.getBitmapPattern())
        brush_.setBitmapPattern(nullptr);
}

void UVectorPageDevice::setClipRect(const URect& rect)
{
    // Left 50 with right 20 becomes 20 to 20: an empty clip, which makes prepare() refuse until
    // another is set.
    clip_ = rect;
    if (clip_.right < clip_.left)
        clip_.left = clip_.right;
    if (clip_.bottom < clip_.top)
        clip_.top = clip_.bottom;
}

// --- Lines --------------------------------------------------------------------------------------

void UVectorPageDevice::line(UPoint a, UPoint b)
{
    const int32_t w = pen_.width;
    if (w <= 0)
        return;
    // Dots are one pixel in size however wide the pen is.
    if (pen_.pattern != kPatternSolid) {
        dots(a, b);
        return;
    }
    // The pen's square hangs below and to the right of its point; a wider one is centred.
    const int32_t half = w > 1 ? w / 2 : 0;
    // Upright and level lines are filled rectangles that include the pen's square at both ends.
    // From (10, 5) to (20, 5) with width 3, half is 1 and the rectangle runs from (9, 4) to (22,
    // 7).
    if (a.x == b.x || a.y == b.y) {
        page_->rectangle(std::min(a.x, b.x) - half, std::min(a.y, b.y) - half, std::max(a.x, b.x) - half + w,
                         std::max(a.y, b.y) - half + w);
        page_->fill(Rule::nonZero);
        return;
    }
    // A stroke lies evenly about its path, so the path must run through the middle of the pen's
    // square: 0.5 past the point for widths 1 and 3, 0 for widths 2 and 4.
    const double centre = w / 2.0 - half;
    page_->moveTo(a.x + centre, a.y + centre);
    page_->lineTo(b.x + centre, b.y + centre);
    page_->stroke(w);
}

void UVectorPageDevice::dots(UPoint a, UPoint b)
{
    // Every other pixel of the line, as squares: the raster's dots, whatever a renderer makes
    // of dashes.
    auto dot = [this](int32_t x, int32_t y) { page_->rectangle(x, y, x + 1, y + 1); };
    if (a.x == b.x || a.y == b.y) {
        // Counted from the smaller end.
        const bool vertical = a.x == b.x && a.y != b.y;
        // From 3 to 8 the dots fall on 3, 5 and 7, and the same ones when the line is given
        // backwards. Equal end points give a single dot.
        const int32_t from = vertical ? std::min(a.y, b.y) : std::min(a.x, b.x);
        const int32_t to = vertical ? std::max(a.y, b.y) : std::max(a.x, b.x);
        for (int32_t v = from; v <= to; v += 2)
            vertical ? dot(a.x, v) : dot(v, a.y);
    } else {
        // The x values differ here, so the division is defined.
        const double m = double(b.y - a.y) / double(b.x - a.x);
        const double c = double(a.y) - m * double(a.x);
        // Steep lines step down the rows and the others along the columns, which keeps the dots
        // evenly spaced. From (0, 0) to (2, 10) the slope is 5, and rows 0, 2, 4, 6, 8 and 10 get
        // x 0, 0, 0, 1, 1 and 2.
        if (m > 1 || m < -1) {
            for (int32_t y = std::min(a.y, b.y), end = std::max(a.y, b.y); y <= end; y += 2)
                dot(int32_t((double(y) - c) / m), y);
        } else {
            for (int32_t x = std::min(a.x, b.x), end = std::max(a.x, b.x); x <= end; x += 2)
                dot(x, int32_t(m * double(x) + c));
        }
    }
    page_->fill(Rule::nonZero);
}

void UVectorPageDevice::lineTo(const UPoint& to)
{
    // The position moves even when nothing can be drawn, so the next segment still starts in the
    // right place.
    const UPoint from = penPosition_;
    penPosition_ = to;
    if (!prepare())
        return;
    usePen();
    line(from, to);
}

// The count is of integers, four to a segment, not of points. An incomplete last segment is
// ignored: 10 integers draw two lines. The pen position stays where it was.
void UVectorPageDevice::drawLines(int32_t* points, int32_t count)
{
    if (!points || count < 4 || !prepare())
        return;
    usePen();
    for (int32_t at = 0; at + 3 < count; at += 4)
        line(UPoint(points[at], points[at + 1]), UPoint(points[at + 2], points[at + 3]));
}

// Built on lineTo(), so the pen position ends at the first point. A single point draws one line
// onto itself.
void UVectorPageDevice::framePolygon(const UPolygon& polygon)
{
    if (polygon.getPointCount() == 0)
        return;
    moveTo(polygon.getPoint(0));
    for (int32_t i = 1; i < polygon.getPointCount(); ++i)
        lineTo(polygon.getPoint(i));
    lineTo(polygon.getPoint(0));
}

// Unlike framePolygon() this leaves the outline open and the pen position at the last point; a
// single point draws nothing.
void UVectorPageDevice::drawPolyline(const UPolygon& polygon)
{
    if (polygon.getPointCount() == 0)
        return;
    moveTo(polygon.getPoint(0));
    for (int32_t i = 1; i < polygon.getPointCount(); ++i)
        lineTo(polygon.getPoint(i));
}

// --- Shapes -------------------------------------------------------------------------------------

void UVectorPageDevice::eraseRect(const URect& rect)
{
    if (rect.isEmpty() || !prepare())
        return;
    // An erase paints the background: the brush's colour, never inverted.
    page_->setColor(rgbOf(brush_.color));
    page_->setInverting(false);
    // Filled directly, not through fillWithBrush(), so a bitmap in the brush does not show in an
    // erase.
    page_->rectangle(rect.left, rect.top, rect.right, rect.bottom);
    page_->fill(Rule::nonZero);
}

void UVectorPageDevice::frameRect(const URect& rect)
{
    const int32_t w = pen_.width;
    if (rect.isEmpty() || w <= 0 || !prepare())
        return;
    usePen();
    page_->rectangle(rect.left, rect.top, rect.right, rect.bottom);
    // The frame lies inside; a rect no wider or higher than two pens is filled whole.
    if (rect.getWidth() > 2 * w && rect.getHeight() > 2 * w)
        page_->rectangle(rect.left + w, rect.top + w, rect.right - w, rect.bottom - w);
    // Even-odd turns the inner rectangle into a hole. With a pen of 3, a 10 by 10 rect keeps a 4
    // by 4 hole, while one 6 wide gets no inner rectangle and fills solid.
    page_->fill(Rule::evenOdd);
}

void UVectorPageDevice::fillRect(const URect& rect)
{
    if (rect.isEmpty() || !prepare())
        return;
    useBrush();
    page_->rectangle(rect.left, rect.top, rect.right, rect.bottom);
    fillWithBrush();
}

void UVectorPageDevice::fillRoundRect(const URect& rect, int32_t radius)
{
    if (rect.isEmpty() || !prepare())
        return;
    useBrush();
    // The radius is the corner oval's width and height.
    page_->roundedRectangle(rect.left, rect.top, rect.right, rect.bottom, radius / 2.0, radius / 2.0);
    fillWithBrush();
}

// Works by changing the brush, which stays black and inverting until it is set again.
void UVectorPageDevice::invertRect(const URect& rect)
{
    brush_.mode = kDrawModeXor;
    brush_.color = UColor(UColor::kBlack);
    fillRect(rect);
}

void UVectorPageDevice::frameOval(const URect& rect)
{
    const int32_t w = pen_.width;
    if (rect.isEmpty() || w <= 0 || !prepare())
        return;
    usePen();
    page_->ellipse(rect.left, rect.top, rect.right, rect.bottom);
    // The same inner-shape test as in frameRect(), with the hole again made by the even-odd rule.
    if (rect.getWidth() > 2 * w && rect.getHeight() > 2 * w)
        page_->ellipse(rect.left + w, rect.top + w, rect.right - w, rect.bottom - w);
    page_->fill(Rule::evenOdd);
}

void UVectorPageDevice::fillOval(const URect& rect)
{
    if (rect.isEmpty() || !prepare())
        return;
    useBrush();
    page_->ellipse(rect.left, rect.top, rect.right, rect.bottom);
    fillWithBrush();
}

// Chooses between tile and colour itself because fillWithBrush() fills by the non-zero rule.
// Even-odd leaves areas that the outline covers twice unpainted.
void UVectorPageDevice::fillPolygon(const UPolygon& polygon)
{
    if (polygon.getPointCount() == 0 || !prepare())
        return;
    useBrush();
    const UPoint first = polygon.getPoint(0);
    page_->moveTo(first.x, first.y);
    for (int32_t i = 1; i < polygon.getPointCount(); ++i) {
        const UPoint p = polygon.getPoint(i);
        page_->lineTo(p.x, p.y);
    }
    page_->closePath();
    // A polygon fills even-odd, as the raster's polygons do.
    if (const raster::PixelMap* tile = tileOf(brush_))
        page_->fillTiled(Rule::evenOdd, *tile);
    else
        page_->fill(Rule::evenOdd);
}

void UVectorPageDevice::fillGlyphPath(const UGlyphOutline& outline, const UPoint& at, float scale)
{
    if (outline.isEmpty() || !prepare())
        return;
    useBrush();
    // The coordinates are one flat list without markers; the operations alone say how many to
    // take, so i must advance by exactly what each one uses. There is no bounds check: the two
    // lists have to agree.
    const std::vector<float>& c = outline.coords();
    const double s = scale;
    // Scaled first, then shifted: a coordinate of 500 at scale 0.02 from x 100 lands on 110. The y
    // values are added too, not flipped.
    auto x = [&](size_t i) { return at.x + double(c[i]) * s; };
    auto y = [&](size_t i) { return at.y + double(c[i]) * s; };
    size_t i = 0;
    for (UGlyphOutline::Op op : outline.ops()) {
        switch (op) {
        case UGlyphOutline::kMove:
            page_->moveTo(x(i), y(i + 1));
            i += 2;
            break;
        case UGlyphOutline::kLine:
            page_->lineTo(x(i), y(i + 1));
            i += 2;
            break;
        case UGlyphOutline::kCubic:
            page_->curveTo(x(i), y(i + 1), x(i + 2), y(i + 3), x(i + 4), y(i + 5));
            i += 6;
            break;
        case UGlyphOutline::kClose: page_->closePath(); break;
        }
    }
    // Contours combine by the non-zero rule, as the outline is made for.
    page_->fill(Rule::nonZero);
}

// --- Text ---------------------------------------------------------------------------------------

void UVectorPageDevice::drawTextInRect(const char* text, const URect& rect, int32_t flags, int32_t inset)
{
    if (!text)
        return;
    const int32_t w = getTextWidth(text);
    int32_t metrics[4];
    getFontMetrics(metrics);
    const int32_t ascent = metrics[1], descent = metrics[2];
    UPoint at;
    // The low four bits place the text across and the high four bits down the rect; unlisted
    // values centre it. The inset counts only for left and right alignment.
    switch (flags & 0x0F) {
    case 1: at.x = rect.left + inset; break;
    case 2: at.x = rect.right - w - inset; break;
    default: at.x = rect.left + (rect.getWidth() - w) / 2; break;
    }
    switch (flags & 0xF0) {
    case 0x10: at.y = rect.top + ascent - descent; break;
    case 0x20: at.y = rect.bottom; break;
    // The y of the position is the baseline. In a rect 20 high from top 0, with ascent 9 and
    // descent 3, it is (20 - 12) / 2 + 9 = 13.
    default: at.y = rect.top + (rect.getHeight() - (ascent + descent)) / 2 + ascent; break;
    }
    drawText(text, at);
}

void UVectorPageDevice::drawText(const char* text, const UPoint& at)
{
    if (!text || !prepare())
        return;
    const std::string_view characters = firstCharacters(text);
    const raster::FontSpec spec = specOf(font_);
    const int32_t width = raster::textWidth(spec, characters);
    const raster::FontInfo info = raster::fontInfo(spec);
    // An earlier pen or brush may have left the page inverting; text is painted plainly.
    page_->setInverting(false);
    if (font_.mode == UFont::kOpaque && width > 0) {
        // The text's cell in the background colour first.
        page_->setColor(rgbOf(brush_.color));
        page_->rectangle(at.x, at.y - info.ascent, at.x + width, at.y + info.descent);
        page_->fill(Rule::nonZero);
    }
    // Set after the cell, which left the page on the background colour.
    page_->setColor(rgbOf(font_.color));
    page_->text(spec, characters, at.x, at.y);
    // The underline is drawn here as a bar one pixel high, just below the baseline, in the text's
    // colour.
    if ((spec.face & raster::kFaceUnderline) && width > 0) {
        page_->rectangle(at.x, at.y + 1, at.x + width, at.y + 2);
        page_->fill(Rule::nonZero);
    }
}

void UVectorPageDevice::drawChar(char c, const UPoint& at)
{
    const char text[2] = {c, 0};
    drawText(text, at);
}

int32_t UVectorPageDevice::getTextWidth(const char* text)
{
    if (!text)
        return 0;
    return raster::textWidth(specOf(font_), firstCharacters(text));
}

void UVectorPageDevice::getFontMetrics(int32_t metrics[4])
{
    const raster::FontInfo info = raster::fontInfo(specOf(font_));
    // The line height is ascent plus descent; leading is reported separately and not included.
    metrics[0] = info.ascent + info.descent;
    metrics[1] = info.ascent;
    metrics[2] = info.descent;
    metrics[3] = info.leading;
}

// The box starts at 0, 0 and is not placed relative to the baseline. Null or empty text still gets
// the font's full height.
void UVectorPageDevice::getTextBounds(const char* text, URect& bounds)
{
    const int32_t w = getTextWidth(text);
    int32_t metrics[4];
    getFontMetrics(metrics);
    bounds = URect(0, 0, w, metrics[0]);
}

// --- Bitmaps ------------------------------------------------------------------------------------

void UVectorPageDevice::image(UBitmap* bitmap, const URect& source, const URect& destination, int32_t mode,
                              double opacity)
{
    // The callers have already turned away a null bitmap.
    raster::PixelMap* pixels = bitmap->getPixels();
    if (!pixels) {
        // As a bitmap without pixels draws on every device: its place framed in black.
        setPenColor(UColor::kBlack);
        frameRect(destination);
        return;
    }
    if (!prepare())
        return;
    // A transparent colour of the bitmap's own applies in every mode; white is left out only when
    // there is none and the mode asks for transparency.
    std::optional<raster::Rgb> key;
    if (const UColor* transparent = bitmap->getTransparentColor())
        key = rgbOf(*transparent);
    else if (mode == UBitmap::kTransparentMode)
        key = raster::kWhite;
    page_->setInverting(mode == UBitmap::kXorMode);
    page_->image(*pixels, source.left, source.top, source.right, source.bottom, destination.left, destination.top,
                 destination.right, destination.bottom, opacity, key);
    page_->setInverting(false);
}

void UVectorPageDevice::drawBitmapAt(UBitmap* bitmap, const UPoint& at, int32_t mode)
{
    if (!bitmap)
        return;
    const int32_t w = bitmap->getWidth(), h = bitmap->getHeight();
    drawBitmap(bitmap, URect(w, h), URect(at, w, h), mode);
}

void UVectorPageDevice::drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int32_t mode)
{
    if (bitmap)
        image(bitmap, source, destination, mode, 1.0);
}

void UVectorPageDevice::drawBitmapBlended(UBitmap* bitmap, const URect& source, const URect& destination,
                                          int32_t alpha, int32_t)
{
    // Opacity is the alpha over 255: 51 gives 0.2, values above 255 count as opaque, and zero or
    // less draws nothing.
    if (bitmap && alpha > 0)
        image(bitmap, source, destination, 0, double(std::min(alpha, 255)) / 255.0);
}

void registerVectorPageDeviceClasses() { registerClass<UVectorPageDevice>(UDrawDevice::classRecord(), nullptr); }

} // namespace lumetra
