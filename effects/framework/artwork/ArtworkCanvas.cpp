/*
 * Draws bitmaps in memory and writes them out as numbered PNG files. A canvas pairs a pixel map
 * with a port bound to it: shapes and text set the port's state and then draw through it, while
 * paste and grain read and write the map's pixels directly. The strip, handle and field functions
 * build whole pieces from these primitives and hand the canvas back by move; the slot is drawn
 * into a canvas the caller owns. The set collects finished canvases and writes them in the order
 * they were added.
 */
#include "effects/framework/artwork/ArtworkCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/raster/Fonts.h"
#include "platform/raster/Png.h"

namespace raster = lumetra::raster;

namespace zovart {

// The port is built from map_, so map_ has to stay declared before port_ in the class.
Canvas::Canvas(int width, int height, Rgb fill) : map_(width, height, 32), port_(map_)
{
    this->fill(0, 0, width, height, fill);
}

// The port keeps the map's address, so a moved canvas gets a port of its own.
Canvas::Canvas(Canvas&& other) noexcept : map_(std::move(other.map_)), port_(map_) {}

void Canvas::fill(int l, int t, int r, int b, Rgb c)
{
    port_.setForeColor(c);
    port_.paintRect(raster::rect(l, t, r, b));
}

void Canvas::frame(int l, int t, int r, int b, Rgb c)
{
    port_.setForeColor(c);
    port_.frameRect(raster::rect(l, t, r, b));
}

// Line ends are pixels inside the rectangle, hence the - 1. The dark lines start one pixel in, so
// the bottom-left and top-right corners stay light.
void Canvas::bevel(int l, int t, int r, int b, Rgb light, Rgb dark)
{
    line(l, t, r - 1, t, light);
    line(l, t, l, b - 1, light);
    line(l + 1, b - 1, r - 1, b - 1, dark);
    line(r - 1, t + 1, r - 1, b - 1, dark);
}

void Canvas::gradient(int l, int t, int r, int b, Rgb top, Rgb bottom)
{
    // Counts steps, not rows, so the last row gets exactly the bottom colour: 10 rows give 9 steps
    // and f = 9 / 9. The minimum of 1 keeps a single row from dividing by zero; it gets the top
    // colour.
    const int rows = std::max(1, b - t - 1);
    for (int y = t; y < b; ++y) {
        const double f = double(y - t) / rows;
        auto mix = [f](uint16_t a, uint16_t z) { return uint8_t(std::lround(((a >> 8) * (1 - f) + (z >> 8) * f))); };
        fill(l, y, r, y + 1, rgb(mix(top.red, bottom.red), mix(top.green, bottom.green), mix(top.blue, bottom.blue)));
    }
}

void Canvas::line(int x0, int y0, int x1, int y1, Rgb c, int pen)
{
    port_.setForeColor(c);
    port_.setPenSize(pen, pen);
    port_.moveTo(x0, y0);
    port_.lineTo(x1, y1);
    // The pen size stays set in the port, so a wide pen would carry over into later drawing.
    port_.penNormal();
}

void Canvas::oval(int l, int t, int r, int b, Rgb c)
{
    port_.setForeColor(c);
    port_.paintOval(raster::rect(l, t, r, b));
}

void Canvas::text(std::string_view s, int x, int y, Rgb c, int size, bool bold, Align align)
{
    port_.setTextFont(raster::fontNumber("Lucida Grand"));
    port_.setTextSize(int16_t(size));
    port_.setTextFace(bold ? raster::kFaceBold : 0);
    port_.setTextMode(raster::TextMode::Or);
    port_.setForeColor(c);
    // Measured only after font, size and face are set, since they decide the width. Centred at x =
    // 100, a text 41 wide starts at 80.
    const int w = port_.stringWidth(s);
    if (align == Align::Centre)
        x -= w / 2;
    else if (align == Align::Right)
        x -= w;
    port_.moveTo(x, y);
    port_.drawString(s);
}

void Canvas::paste(const Canvas& source, int x, int y, bool transparent)
{
    const uint32_t clear = kClear.packed();
    for (int sy = 0; sy < source.height(); ++sy)
        for (int sx = 0; sx < source.width(); ++sx) {
            // The top byte is dropped so that only the colour is compared with kClear; it is
            // written back as 0xFF.
            const uint32_t v = source.map_.value(sx, sy) & 0xFFFFFFu;
            if (!(transparent && v == clear))
                map_.setValue(x + sx, y + sy, v | 0xFF000000u);
        }
}

void Canvas::grain(int l, int t, int r, int b, int amount, uint32_t seed)
{
    // A zero state would stay zero through every shift and xor, so seed 0 acts as seed 1.
    uint32_t state = seed ? seed : 1;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    // Only pixels inside the canvas draw a number, so the pattern depends on the clipped rectangle
    // as well as the seed.
    for (int y = std::max(t, 0); y < std::min(b, height()); ++y)
        for (int x = std::max(l, 0); x < std::min(r, width()); ++x) {
            // Amount 3 gives a remainder of 0 to 6 and so d from -3 to 3. One d serves all three
            // channels, which keeps the noise free of colour.
            const int d = int(next() % uint32_t(2 * amount + 1)) - amount;
            const uint32_t v = map_.value(x, y);
            // The ceiling is 254 so that no grained pixel turns into kClear and vanishes when
            // drawn transparently.
            auto ch = [d](uint32_t c) { return uint32_t(std::clamp(int(c) + d, 0, 254)); };
            map_.setValue(x, y, 0xFF000000u | ch(v >> 16 & 0xFF) << 16 | ch(v >> 8 & 0xFF) << 8 | ch(v & 0xFF));
        }
}

// ---------------------------------------------------------------------------------------------

Canvas knobStrip(int size, int frames, const KnobLook& look)
{
    Canvas strip(size, size * frames, kClear);
    const double pi = std::acos(-1.0);
    const double c = (size - 1) / 2.0;
    const int dots = 11;
    for (int f = 0; f < frames; ++f) {
        const int top = f * size;
        // The first frame is 0 and the last 1; a single frame stands at 0 instead of dividing by
        // zero.
        const double value = frames > 1 ? double(f) / (frames - 1) : 0.0;
        // Scale dots around the knob, lit up to the value.
        for (int d = 0; d < dots; ++d) {
            const double at = double(d) / (dots - 1);
            // Dots 0, 5 and 10 lie at -135, 0 and 135 degrees. Sine gives x and minus cosine gives
            // y, as y grows downwards and 0 points up.
            const double a = (-135.0 + 270.0 * at) * pi / 180.0;
            const int x = int(std::lround(c + std::sin(a) * (c - 1.5)));
            const int y = int(std::lround(c - std::cos(a) * (c - 1.5)));
            strip.fill(x - 1, top + y - 1, x + 1, top + y + 1, at <= value + 1e-9 ? look.lit : look.unlit);
        }
        const int inset = 5;
        // Each oval covers the middle of the one before, so the order matters. For size 40 they
        // span 5 to 35, 6 to 34 and 10 to 30, and the pointer runs from 6 to 13 pixels off the
        // centre.
        strip.oval(inset, top + inset, size - inset, top + size - inset, look.rim);
        strip.oval(inset + 1, top + inset + 1, size - inset - 1, top + size - inset - 1, look.body);
        strip.oval(inset + 5, top + inset + 5, size - inset - 5, top + size - inset - 5, look.cap);
        const double a = (-135.0 + 270.0 * value) * pi / 180.0;
        const double r0 = (size - 2 * inset) / 2.0 - 9, r1 = (size - 2 * inset) / 2.0 - 2;
        strip.line(int(std::lround(c + std::sin(a) * r0)), top + int(std::lround(c - std::cos(a) * r0)),
                   int(std::lround(c + std::sin(a) * r1)), top + int(std::lround(c - std::cos(a) * r1)), look.pointer, 2);
    }
    return strip;
}

Canvas switchStrip(int w, int h, Rgb face, Rgb off, Rgb on)
{
    Canvas strip(w, 2 * h, face);
    for (int state = 0; state < 2; ++state) {
        const int top = state * h;
        strip.fill(0, top, w, top + h, face);
        strip.bevel(0, top, w, top + h, rgb(200, 200, 200), rgb(30, 30, 30));
        // The margin comes from the width but also insets top and bottom, so h must exceed 2 * m
        // for the lamp to show: 20 x 20 gives m = 5 and a 10 x 10 oval.
        const int m = std::max(2, w / 4);
        strip.oval(m, top + m, w - m, top + h - m, state ? on : off);
    }
    return strip;
}

Canvas sliderHandle(int w, int h, Rgb face, Rgb grip)
{
    Canvas handle(w, h, face);
    handle.bevel(0, 0, w, h, rgb(230, 230, 230), rgb(40, 40, 40));
    for (int y = 3; y < h - 3; y += 3)
        handle.line(2, y, w - 3, y, grip);
    // Drawn after the grip lines so that it covers one falling on the middle row.
    handle.line(1, h / 2, w - 2, h / 2, rgb(250, 250, 250));
    return handle;
}

Canvas fieldBackground(int w, int h, Rgb fill, Rgb light, Rgb dark)
{
    Canvas field(w, h, fill);
    // The colours are swapped against the parameter order of bevel: dark at the top left makes the
    // field look sunken.
    field.bevel(0, 0, w, h, dark, light);
    return field;
}

void sliderSlot(Canvas& on, int centreX, int top, int bottom, Rgb dark, Rgb light)
{
    // The fill covers four columns, centreX - 2 to centreX + 1. The light edges lie just outside
    // it, so the slot also uses column centreX + 2 and row bottom.
    on.fill(centreX - 2, top, centreX + 2, bottom, dark);
    on.line(centreX + 2, top, centreX + 2, bottom - 1, light);
    on.line(centreX - 2, bottom, centreX + 2, bottom, light);
}

// ---------------------------------------------------------------------------------------------

bool ArtworkSet::write(const std::string& folder, std::string* error) const
{
    for (const auto& [id, canvas] : items_) {
        char name[32];
        // The name brings its own slash; id 128 becomes /bmp00128.png. The first failure ends the
        // loop and leaves the earlier files in place.
        std::snprintf(name, sizeof name, "/bmp%05d.png", id);
        if (!raster::writePng(canvas.map(), folder + name, false, error))
            return false;
    }
    return true;
}

}  // namespace zovart
