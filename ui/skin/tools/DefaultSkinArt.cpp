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

uint32_t preview(int x, int y) { return background(x * 240 / 64, y * 120 / 32); }

// A device-tree icon: a framed 14-pixel tile in the kind's colour on white, lighter when the
// entry is open; an active preset gets a dot in its middle.
uint32_t deviceIcon(int x, int y, uint32_t r, uint32_t g, uint32_t b, bool open, bool dot = false)
{
    if (x < 1 || y < 1 || x > 14 || y > 14)
        return opaque(255, 255, 255);
    if (x == 1 || y == 1 || x == 14 || y == 14)
        return opaque(r / 2, g / 2, b / 2);
    if (dot && x >= 6 && x <= 9 && y >= 6 && y <= 9)
        return opaque(250, 250, 250);
    return open ? opaque((r + 255) / 2, (g + 255) / 2, (b + 255) / 2) : opaque(r, g, b);
}

// The preset browser's filter row: a quiet vertical gradient.
uint32_t searchRow(int, int y) { return opaque(200 - y * 2, 206 - y * 2, 216 - y * 2); }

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
        {"images/devtree-preset-open.png", 16, 16, [](int x, int y) { return deviceIcon(x, y, 64, 128, 200, true); }},
        {"images/devtree-preset-closed.png", 16, 16, [](int x, int y) { return deviceIcon(x, y, 64, 128, 200, false); }},
        {"images/devtree-active-preset-open.png", 16, 16,
         [](int x, int y) { return deviceIcon(x, y, 40, 150, 80, true, true); }},
        {"images/devtree-preset-slot-open.png", 16, 16, [](int x, int y) { return deviceIcon(x, y, 200, 150, 60, true); }},
        {"images/devtree-preset-slot-closed.png", 16, 16,
         [](int x, int y) { return deviceIcon(x, y, 200, 150, 60, false); }},
        {"images/devtree-midi-interface-open.png", 16, 16,
         [](int x, int y) { return deviceIcon(x, y, 120, 90, 170, true); }},
        {"images/devtree-midi-interface-closed.png", 16, 16,
         [](int x, int y) { return deviceIcon(x, y, 120, 90, 170, false); }},
        {"images/devtree-midi-out-port-open.png", 16, 16, [](int x, int y) { return deviceIcon(x, y, 200, 80, 80, true); }},
        {"images/devtree-midi-out-port-closed.png", 16, 16,
         [](int x, int y) { return deviceIcon(x, y, 200, 80, 80, false); }},
        {"images/devtree-midi-in-port-open.png", 16, 16, [](int x, int y) { return deviceIcon(x, y, 80, 170, 170, true); }},
        {"images/devtree-midi-in-port-closed.png", 16, 16,
         [](int x, int y) { return deviceIcon(x, y, 80, 170, 170, false); }},
        {"images/devtree-midi-manager-open.png", 16, 16, [](int x, int y) { return deviceIcon(x, y, 110, 110, 120, true); }},
        {"images/devtree-midi-manager-closed.png", 16, 16,
         [](int x, int y) { return deviceIcon(x, y, 110, 110, 120, false); }},
        {"images/devtree-midi-device-root-open.png", 16, 16,
         [](int x, int y) { return deviceIcon(x, y, 150, 60, 150, true); }},
        {"images/devtree-midi-device-root-closed.png", 16, 16,
         [](int x, int y) { return deviceIcon(x, y, 150, 60, 150, false); }},
        {"images/devtree-midi-device-open.png", 16, 16, [](int x, int y) { return deviceIcon(x, y, 180, 100, 180, true); }},
        {"images/devtree-midi-device-closed.png", 16, 16,
         [](int x, int y) { return deviceIcon(x, y, 180, 100, 180, false); }},
        {"images/devtree-midi-in-device-open.png", 16, 16,
         [](int x, int y) { return deviceIcon(x, y, 60, 140, 120, true); }},
        {"images/devtree-midi-in-device-closed.png", 16, 16,
         [](int x, int y) { return deviceIcon(x, y, 60, 140, 120, false); }},
        {"images/search-patch.png", 230, 18, searchRow},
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
