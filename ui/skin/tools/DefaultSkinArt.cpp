#include "ui/skin/tools/DefaultSkinArt.h"

#include <cmath>
#include <cstring>

namespace lumetra::skinart {

namespace {

constexpr uint32_t opaque(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF); }

uint32_t background(int x, int y) { return opaque(40 + y / 2, 48 + x / 8, 64 + (x + y) % 3); }

// A disk with a pointer from the centre at the frame's angle (-135° to +135°).
uint32_t knob(int x, int y)
{
    const int frame = y / kKnobSize;
    const double cx = (kKnobSize - 1) / 2.0, cy = cx;
    const double dx = x - cx, dy = (y % kKnobSize) - cy;
    const double radius = std::sqrt(dx * dx + dy * dy);
    if (radius > 14.0)
        return opaque(48, 56, 72);
    const double angle = (-135.0 + 270.0 * frame / (kKnobFrames - 1)) * M_PI / 180.0;
    // Distance from the pointer's line (pointing up at angle 0), only ahead of the centre.
    const double ux = std::sin(angle), uy = -std::cos(angle);
    const double along = dx * ux + dy * uy;
    const double across = std::fabs(dx * uy - dy * ux);
    if (along > 2.0 && across < 1.6)
        return opaque(250, 250, 250);
    return opaque(128, 144, 192 + frame * 6);
}

uint32_t lamp(int x, int y)
{
    const int dx = 2 * x - 15, dy = 2 * y - 15;
    return dx * dx + dy * dy <= 12 * 12 ? opaque(224, 192, 64) : opaque(32, 32, 32);
}

// Two states one below the other: off above, on below.
uint32_t sliding(int x, int y)
{
    const bool on = y >= 20;
    const int knobLeft = on ? 22 : 2;
    if ((y % 20) >= 3 && (y % 20) < 17 && x >= knobLeft && x < knobLeft + 16)
        return opaque(236, 236, 236);
    return on ? opaque(64, 160, 96) : opaque(96, 96, 104);
}

uint32_t radio(int x, int y)
{
    const bool on = y >= 18;
    const int dx = 2 * x - 17, dy = 2 * (y % 18) - 17;
    const int d = dx * dx + dy * dy;
    if (d > 16 * 16)
        return opaque(216, 220, 224);
    if (on && d <= 7 * 7)
        return opaque(40, 60, 140);
    return d > 13 * 13 ? opaque(80, 80, 88) : opaque(250, 250, 250);
}

// The surround panner's field: a dark room with its centre lines; front at the top.
uint32_t surroundField(int x, int y, int w, int h)
{
    if (x == w / 2 || y == h / 2)
        return opaque(72, 84, 104);
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
        return opaque(96, 112, 136);
    return opaque(28, 34, 44);
}

// The panner's dot: a light disk on the field's colour.
uint32_t surroundDot(int x, int y, int size)
{
    const int dx = 2 * x - (size - 1), dy = 2 * y - (size - 1);
    return dx * dx + dy * dy <= size * size ? opaque(240, 200, 80) : opaque(28, 34, 44);
}

// The EQ display's grid: the cubic frequency axis from 20 Hz at x = 17 to 20 kHz 23 pixels
// in from the right edge, lines at 100 Hz, 1 kHz and 10 kHz, the 0 dB row and +-12 dB.
uint32_t eqGraphic(int x, int y, int w, int h)
{
    const int points = w - 23;
    const int half = h / 2 - 3;
    auto xOf = [&](double hz) {
        const double k = 19980.0 / double(points - 1) / double(points - 1) / double(points - 1);
        return 17 + int(std::cbrt((hz - 20.0) / k));
    };
    const bool vertical = x == xOf(100.0) || x == xOf(1000.0) || x == xOf(10000.0);
    const int quarter = int(double(half - 5) * 0.7071 + 0.5);
    const bool zero = y == half;
    const bool twelve = y == half - quarter || y == half + quarter;
    if (x < 17 || x > 17 + points - 1 || y < 5 || y > 2 * half - 5)
        return opaque(24, 28, 34);
    if (zero)
        return opaque(110, 120, 130);
    if (vertical || twelve)
        return opaque(60, 68, 78);
    return opaque(34, 40, 48);
}

uint32_t preview(int x, int y) { return background(x * 240 / 64, y * 120 / 32); }

} // namespace

const std::vector<Picture>& pictures()
{
    static const std::vector<Picture> all = {
        {"images/background.png", 240, 120, background},
        {"images/knob.png", kKnobSize, kKnobSize * kKnobFrames, knob},
        {"images/lamp.png", 16, 16, lamp},
        {"images/switch.png", 40, 40, sliding},
        {"images/radio.png", 18, 36, radio},
        {"images/preview.png", 64, 32, preview},
        {"images/surround.png", 322, 282, [](int x, int y) { return surroundField(x, y, 322, 282); }},
        {"images/surround-dot.png", 12, 12, [](int x, int y) { return surroundDot(x, y, 12); }},
        {"images/surround-small.png", 60, 50, [](int x, int y) { return surroundField(x, y, 60, 50); }},
        {"images/surround-small-dot.png", 4, 4, [](int x, int y) { return surroundDot(x, y, 4); }},
        {"images/eq-graphic.png", 300, 150, [](int x, int y) { return eqGraphic(x, y, 300, 150); }},
    };
    return all;
}

const Picture* findPicture(const char* file)
{
    for (const Picture& picture : pictures())
        if (file && std::strcmp(picture.file, file) == 0)
            return &picture;
    return nullptr;
}

} // namespace lumetra::skinart
