/*
 * Draws lines, rectangles, text and bitmaps through a raster port and reads the mouse from the
 * window. A CDrawContext shifts the caller's coordinates by its offset, sets the port's pen,
 * colours and clip before it paints, and reports the touched area with addDirty. COffscreenContext
 * is the same drawing code on a picture of its own, which copyFrom then copies to another context.
 * CBitmap loads numbered artwork from the bundle and copies parts of it to a context. A missing
 * port, window or image is allowed, and the calls that need it then draw nothing or report no
 * input.
 */
#include "effects/framework/gui/CDrawContext.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "effects/framework/editor/ZovBundle.h"
#include "effects/framework/gui/CView.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Png.h"

namespace raster = lumetra::raster;

// Shares its index with the name table below; setFont falls back to this size when it is given
// none.
const int32_t standardFontSize[kNumStandardFonts] = {12, 18, 14, 12, 10, 9, 9, 12};
const char* const macXfontNames[kNumStandardFonts] = {"Lucida Grand", "Lucida Grand", "Lucida Grand",
                                                      "Lucida Grand", "Andale Mono",  "Andale Mono",
                                                      "Andale Mono",  "Symbol"};

// An index outside the tables becomes 0, the first font, so the lookups in setFont stay within
// both arrays.
int32_t fontIndexOf(int32_t index) { return index >= 0 && index < kNumStandardFonts ? index : 0; }

// The fourth component of the colour is dropped; only red, green and blue reach the port.
raster::Rgb CColor2RGBColor(const CColor& c) { return raster::Rgb::from8(c.red, c.green, c.blue); }

raster::Rect CRect2Rect(const CRect& r) { return raster::rect(r.left, r.top, r.right, r.bottom); }

namespace {
constexpr raster::Pattern kDashPattern{{0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F}};
}

// ---------------------------------------------------------------------------------------------

CDrawContext::CDrawContext(CFrame* f, ZovSurface* w, raster::Port* p) : window(w), port(p), frame(f)
{
    if (frame)
        frame->getViewSize(clipRect);
    else
        clipRect = CRect(0, 0, 1000, 1000);
    // Fills in the font and its ascent and descent, which drawString needs even if the caller
    // never chose a font.
    setFont(0);
}

raster::PixelMap* CDrawContext::getBitmap()
{
    raster::Port* p = getPort();
    return p ? &p->pixelMap() : nullptr;
}

raster::Port* CDrawContext::getPort()
{
    // Done on first use and not in the constructor, because COffscreenContext builds its base with
    // a null port and assigns the real one afterwards. Drawing code should therefore get the port
    // here and not read the field.
    if (port && !portReady) {
        port->setTextMode(raster::TextMode::Or);
        port->setPenMode(raster::PenMode::PatCopy);
        port->setPenPattern(raster::Pattern::black());
        portReady = true;
    }
    return port;
}

void CDrawContext::preparePen(raster::Port& p)
{
    // Set anew for each line and fill, since text, bitmap copies and other users of the port
    // change its state. The clip is in port coordinates and is not moved by offset.
    p.setPenMode(raster::PenMode::PatCopy);
    p.setPenSize(1, 1);
    p.setPenPattern(lineStyle == kLineOnOffDash ? kDashPattern : raster::Pattern::black());
    p.setClip(CRect2Rect(clipRect));
}

void CDrawContext::addDirty(const raster::Rect& r)
{
    if (raster::Port* p = getPort())
        p->addDirty(r);
}

// The pen is kept with the offset already added, so a later change of offset does not move a
// position set before it.
void CDrawContext::moveTo(const CPoint& point) { penPosition = CPoint(point.h + offset.h, point.v + offset.v); }

void CDrawContext::lineTo(const CPoint& point)
{
    CPoint to(point.h + offset.h, point.v + offset.v);
    raster::Port* p = getPort();
    if (p) {
        preparePen(*p);
        p->setForeColor(CColor2RGBColor(frameColor));
        p->setBackColor(raster::kWhite);
        // A line from (2,5) to (10,5) paints columns 2 to 9, and the next segment starts with 10.
        // Slanted lines keep their end pixel.
        CPoint end = to;
        bool draws = true;
        // Straight lines spare their end pixel, so outlines and joined segments paint each pixel once.
        if (to.v == penPosition.v && to.h != penPosition.h)
            end.h += to.h > penPosition.h ? -1 : 1;
        else if (to.h == penPosition.h && to.v != penPosition.v)
            end.v += to.v > penPosition.v ? -1 : 1;
        else if (to == penPosition)
            draws = false;
        if (draws) {
            p->moveTo(raster::clamp16(penPosition.h), raster::clamp16(penPosition.v));
            p->lineTo(raster::clamp16(end.h), raster::clamp16(end.v));
            // The extra 1 is there because a rectangle's right and bottom edges lie outside it.
            addDirty(raster::rect(std::min(penPosition.h, end.h), std::min(penPosition.v, end.v),
                                  std::max(penPosition.h, end.h) + 1, std::max(penPosition.v, end.v) + 1));
        }
    }
    // Moves to the requested end, not the shortened one, so that joined segments meet; it also
    // moves when there is no port.
    penPosition = to;
}

// The right and bottom sides lie on r.right and r.bottom themselves: 0, 0, 10, 10 covers columns
// and rows 0 to 10. As each side leaves its end pixel to the next, every corner is painted once.
void CDrawContext::drawRect(const CRect& r)
{
    moveTo(CPoint(r.left, r.top));
    lineTo(CPoint(r.right, r.top));
    lineTo(CPoint(r.right, r.bottom));
    lineTo(CPoint(r.left, r.bottom));
    lineTo(CPoint(r.left, r.top));
}

void CDrawContext::fillRect(const CRect& r)
{
    raster::Port* p = getPort();
    if (!p)
        return;
    preparePen(*p);
    // Overrides the dash that preparePen may have set, so fills stay solid under a dashed line
    // style.
    p->setPenPattern(raster::Pattern::black());
    p->setForeColor(CColor2RGBColor(fillColor));
    // Fills only what drawRect's outline encloses: for 0, 0, 10, 10 that is columns and rows 1 to
    // 9, so the order of fill and frame does not matter.
    raster::Rect area = raster::rect(r.left + 1 + offset.h, r.top + 1 + offset.v, r.right + offset.h,
                                     r.bottom + offset.v);
    p->paintRect(area);
    addDirty(area);
}

void CDrawContext::setFrameColor(CColor c) { frameColor = c; }
void CDrawContext::setFillColor(CColor c) { fillColor = c; }
void CDrawContext::setFontColor(CColor c) { fontColor = c; }
void CDrawContext::setLineStyle(int32_t style) { lineStyle = style; }

void CDrawContext::setFont(int32_t index, int32_t size, int32_t style)
{
    index = fontIndexOf(index);
    fontIndex = uint8_t(index);
    // A size of zero or less means the font's standard size.
    fontSize = size > 0 ? size : standardFontSize[index];
    font.family = raster::fontNumber(macXfontNames[index]);
    font.size = raster::clamp16(fontSize);
    font.face = uint8_t(style);
    // Ascent and descent are cached here for drawString, so the font must be changed through
    // setFont and not by writing to the font field.
    raster::FontInfo info = raster::fontInfo(font);
    fontAscent = info.ascent;
    fontDescent = info.descent;
}

int32_t CDrawContext::getStringWidth(const char* text)
{
    // Measures with the context's own font and needs no port, so it also works before anything is
    // drawn.
    return text ? raster::textWidth(font, text) : 0;
}

void CDrawContext::drawString(const char* text, const CRect& r, int16_t opaque, int32_t align)
{
    raster::Port* p = getPort();
    if (!text || !p)
        return;
    CRect moved = r;
    moved.offset(offset.h, offset.v);
    // The text is limited to the part of its box that lies inside the clip; when nothing is left,
    // the port is not touched.
    CRect cut(std::max(moved.left, clipRect.left), std::max(moved.top, clipRect.top),
              std::min(moved.right, clipRect.right), std::min(moved.bottom, clipRect.bottom));
    if (cut.right <= cut.left || cut.bottom <= cut.top)
        return;
    // Colours, font and clip are changed only for this string and put back below, so drawing that
    // follows is not affected.
    raster::PortState saved = p->state();
    p->setForeColor(CColor2RGBColor(fontColor));
    p->setBackColor(CColor2RGBColor(fillColor));
    p->setTextMode(opaque ? raster::TextMode::Copy : raster::TextMode::Or);
    p->setTextFont(font.family);
    p->setTextSize(font.size);
    p->setTextFace(font.face);
    p->setClip(CRect2Rect(cut));
    int32_t height = moved.height();
    // Centres the text vertically: a box from 0 to 20 with ascent 10 and descent 3 gives 20 - 3 -
    // 7 / 2 = 14. In a box too low for the font the text sits on the bottom and its top is cut
    // off.
    int32_t baseline = height < fontAscent + fontDescent
                           ? moved.bottom - fontDescent
                           : moved.bottom - fontDescent - (height - fontAscent - fontDescent) / 2;
    // Measured after the font has been set on the port, since the port measures with its current
    // font.
    int32_t width = p->stringWidth(text);
    // 1 centres, 2 aligns right and other values align left: a box from 10 to 110 with 40 pixels
    // of text starts at 10, 40 or 70 for left, centre and right.
    int32_t start = align == 1 ? (moved.left + moved.right - width) / 2 : align == 2 ? moved.right - width : moved.left;
    p->moveTo(raster::clamp16(start), raster::clamp16(baseline));
    p->drawString(text);
    addDirty(CRect2Rect(cut));
    p->setState(saved);
    p->setTextMode(raster::TextMode::Or);
}

void CDrawContext::getMouseLocation(CPoint& where)
{
    int32_t h = 0, v = 0;
    // Both the window and its callback may be absent; the position is then 0, 0 less offsetScreen.
    if (window && window->getMouse)
        window->getMouse(window, &h, &v);
    where = CPoint(h - offsetScreen.h, v - offsetScreen.v);
}

int32_t CDrawContext::getMouseButtons()
{
    // An offscreen context has no window, so it reports no buttons and the mouse handlers that
    // test for kLButton return at once.
    if (!window)
        return 0;
    int32_t state = window->getButtons ? window->getButtons(window) : 0;
    int32_t mods = window->getModifiers ? window->getModifiers(window) : 0;
    int32_t buttons = 0;
    if (state & kZovButtonLeft)
        buttons |= kLButton;
    if (state & kZovButtonRight)
        buttons |= kRButton;
    if (state & kZovButtonMiddle)
        buttons |= kMButton;
    // The key names are crossed: Command is reported as kControl, and the Control key as kApple
    // further down.
    if (mods & kZovModCommand)
        buttons |= kControl;
    if (mods & kZovModShift)
        buttons |= kShift;
    if (mods & kZovModOption)
        buttons |= kAlt;
    if (mods & kZovModControl)
        buttons |= kApple;
    // A Control-click is the one-button mouse's right click.
    if ((buttons & kLButton) && (buttons & kApple)) {
        // Both flags are cleared, so a handler sees a plain right click without a modifier.
        // Control held with the right button keeps kApple.
        buttons &= ~(kLButton | kApple);
        buttons |= kRButton;
    }
    return buttons;
}

// ---------------------------------------------------------------------------------------------

COffscreenContext::COffscreenContext(CFrame* f, int32_t w, int32_t h, const CColor background)
    : CDrawContext(f, nullptr, nullptr), width(w), height(h), backgroundColor(background)
{
    // Negative sizes extend to the left or up from the origin.
    clipRect = CRect(std::min(0, w), std::min(0, h), std::max(0, w), std::max(0, h));
    int32_t absW = std::abs(w), absH = std::abs(h);
    // If memory runs out, both members are reset and port stays null. The object remains usable,
    // but drawing on it and copying from it do nothing.
    try {
        image = std::make_unique<raster::PixelMap>(absW, absH, 32);
        offPort = std::make_unique<raster::Port>(*image);
    } catch (const std::exception&) {
        image.reset();
        offPort.reset();
    }
    port = offPort.get();
    if (!port)
        return;
    // The background colour is only borrowed for filling the picture, so the context starts out
    // with its default colours.
    CColor oldFill = fillColor, oldFrame = frameColor;
    fillColor = frameColor = backgroundColor;
    CRect all(0, 0, absW, absH);
    raster::Port* p = getPort();
    p->setForeColor(CColor2RGBColor(backgroundColor));
    p->paintRect(raster::rect(0, 0, absW, absH));
    drawRect(all);
    fillColor = oldFill;
    frameColor = oldFrame;
}

COffscreenContext::~COffscreenContext() = default;

void COffscreenContext::copyFrom(CDrawContext* destination, CRect destinationRect, CPoint sourceOffset)
{
    if (!destination || !image)
        return;
    raster::Port* dst = destination->getPort();
    if (!dst)
        return;
    // The rectangle is passed by value, so adding the offset does not change the caller's.
    destinationRect.offset(destination->offset.h, destination->offset.v);
    raster::Rect to = CRect2Rect(destinationRect);
    // Has the destination's size, so nothing is scaled: a 100 by 50 view at 20, 30 with no source
    // offset takes 0, 0, 100, 50 of the picture.
    raster::Rect from = raster::rect(sourceOffset.h, sourceOffset.v, sourceOffset.h + destinationRect.width(),
                                     sourceOffset.v + destinationRect.height());
    dst->setClip(CRect2Rect(destination->getClipRect()));
    raster::copyBits(*image, *dst, from, to, raster::CopyMode::SrcCopy);
    dst->addDirty(to);
}

// ---------------------------------------------------------------------------------------------

namespace {

// The path of artwork number n in the bundle, or "" when it has none.
std::string findBitmapResource(int32_t number)
{
    if (!gBundleRef)
        return {};
    char name[32];
    // Pads the number to five digits, so 128 looks for bmp00128.
    std::snprintf(name, sizeof name, "bmp%05d", int(number));
    // The order decides when several files exist: a .bmp hides a .png of the same number.
    for (const char* ext : {"bmp", "png", "jpg", "pict"}) {
        std::string path = zovBundleResourcePath((std::string(name) + "." + ext).c_str());
        // Opened only to see whether it can be read, then closed again; the caller opens it by its
        // path.
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            std::fclose(f);
            return path;
        }
    }
    return {};
}

} // namespace

bool CBitmap::exists(int32_t number) { return !findBitmapResource(number).empty(); }

CBitmap::CBitmap(int32_t number) : resourceNumber(number)
{
    if (gBundleRef) {
        const std::string path = findBitmapResource(number);
        // A missing file is reported but does not fail the constructor. The bitmap then has no
        // image and copyTo skips it, so callers that need to know can ask exists first.
        if (path.empty()) {
            std::fprintf(stderr, "Bitmap Nr.:%d not found.\n", int(number));
        } else {
            try {
                if (auto decoded = raster::readPngFile(path))
                    image = std::make_unique<raster::PixelMap>(std::move(*decoded));
            } catch (const std::exception&) {
                image.reset();
            }
        }
    }
    // The size is taken only from an image that was really decoded.
    if (image) {
        width = image->width();
        height = image->height();
    }
}

CBitmap::CBitmap(raster::PixelMap&& decoded)
{
    try {
        // Takes over the decoded pixels, so the caller's map should not be used afterwards. Failed
        // memory allocation leaves a bitmap without an image.
        image = std::make_unique<raster::PixelMap>(std::move(decoded));
        width = image->width();
        height = image->height();
    } catch (const std::exception&) {
        image.reset();
    }
}

CBitmap::~CBitmap() = default;

void CBitmap::forget()
{
    // May delete the object, so it has to have been created with new, and the caller must not
    // touch it afterwards. A count already at zero is left alone and deletes nothing.
    if (nbReference > 0 && --nbReference == 0)
        delete this;
}

void CBitmap::copyTo(CDrawContext* context, CRect& r, const CPoint& off, bool transparent)
{
    if (!context || !image || width <= 0 || height <= 0)
        return;
    raster::Port* p = context->getPort();
    if (!p)
        return;
    CRect moved = r;
    moved.offset(context->offset.h, context->offset.v);
    raster::Rect to = CRect2Rect(moved);
    // off picks the top left corner of the part to show and r gives its size: off 0, 40 with a
    // rectangle 40 high takes rows 40 to 79, the second picture of a vertical strip.
    raster::Rect from = raster::rect(off.h, off.v, off.h + r.width(), off.v + r.height());
    raster::PortState saved = p->state();
    p->setClip(CRect2Rect(context->getClipRect()));
    // The transparent copy gets its key colour as the port's back colour, so the state is saved
    // before and restored after the copy.
    p->setBackColor(transparent ? CColor2RGBColor(transparentColor) : raster::kWhite);
    raster::copyBits(*image, *p, from, to, transparent ? raster::CopyMode::Transparent : raster::CopyMode::SrcCopy);
    p->setState(saved);
    p->addDirty(to);
}

void CBitmap::draw(CDrawContext* context, CRect& r, const CPoint& off) { copyTo(context, r, off, false); }

void CBitmap::drawTransparent(CDrawContext* context, CRect& r, const CPoint& off) { copyTo(context, r, off, true); }
