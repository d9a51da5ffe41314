#include "ui/skin/tools/DefaultSkinArt.h"

#include <cmath>
#include <cstdlib>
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

// The pool's marks and icons: small shapes on white.
constexpr uint32_t kPaper = opaque(255, 255, 255);

uint32_t disk(int x, int y, int size, uint32_t ink)
{
    const int dx = 2 * x - (size - 1), dy = 2 * y - (size - 1);
    return dx * dx + dy * dy <= (size - 1) * (size - 1) ? ink : kPaper;
}

// A box with an arrow leaving it to the top right: the file lies elsewhere.
uint32_t externMark(int x, int y)
{
    const bool box = (x == 0 || y == 10 || (x <= 6 && y == 4) || (y >= 4 && x == 6)) && x <= 6 && y >= 4;
    const bool arrow = (x - 3 == 7 - y && x >= 3) || (y == 0 && x >= 6) || (x == 10 && y <= 4);
    return box || arrow ? opaque(40, 80, 160) : kPaper;
}

// A pencil stroke from the bottom left to the top right: the clip has edits.
uint32_t editedMark(int x, int y) { return std::abs((10 - y) - x) <= 1 ? opaque(200, 120, 20) : kPaper; }

// A folder: a tab on the left of the top, the body below; open folders show a lighter front.
uint32_t folder(int x, int y, bool open, bool record)
{
    const int w = 16;
    if (y < 2)
        return x >= 1 && x < 7 ? opaque(200, 160, 60) : kPaper;
    if (x == 0 || x == w - 1 || y == 2 || y == 13)
        return opaque(150, 110, 30);
    if (record && disk(x - 8, y - 5, 6, 1) == 1)
        return opaque(210, 30, 30);
    return open && y >= 6 ? opaque(250, 220, 120) : opaque(230, 190, 90);
}

// A can with a lid and three ribs.
uint32_t trash(int x, int y)
{
    if (y <= 1)
        return x >= 5 && x <= 9 ? opaque(90, 90, 96) : kPaper;
    if (y == 2 || y == 3)
        return opaque(90, 90, 96);
    if (x < 2 || x > 12)
        return kPaper;
    return x == 2 || x == 12 || y == 13 || x == 5 || x == 9 ? opaque(90, 90, 96) : opaque(200, 200, 206);
}

// A bracket around a short wave: a region of a clip.
uint32_t region(int x, int y)
{
    if (x == 0 || x == 13)
        return opaque(60, 60, 60);
    const int wave = 6 + int(std::lround(3.0 * std::sin(x * 0.9)));
    return y == wave ? opaque(30, 110, 60) : kPaper;
}

// Six frames of a turning spoke, one below the other.
uint32_t searchAnimation(int x, int y)
{
    const int frame = y / 16;
    const double angle = frame * M_PI / 3.0;
    const double dx = x - 7.5, dy = (y % 16) - 7.5;
    const double along = dx * std::cos(angle) + dy * std::sin(angle);
    const double across = std::fabs(-dx * std::sin(angle) + dy * std::cos(angle));
    if (std::sqrt(dx * dx + dy * dy) > 7.0)
        return kPaper;
    return along > 0 && across < 1.5 ? opaque(40, 40, 48) : opaque(210, 214, 222);
}

uint32_t playButton(int x, int y) { return x >= 3 && std::abs(y - 6) <= (x - 3) / 1.5 && x <= 10 ? opaque(30, 30, 30) : kPaper; }
uint32_t stopButton(int x, int y) { return x >= 3 && x <= 9 && y >= 3 && y <= 9 ? opaque(30, 30, 30) : kPaper; }
uint32_t pauseButton(int x, int y) { return y >= 3 && y <= 9 && ((x >= 3 && x <= 4) || (x >= 8 && x <= 9)) ? opaque(30, 30, 30) : kPaper; }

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
        {"images/pool-recorded.png", 11, 11, [](int x, int y) { return disk(x, y, 11, opaque(210, 30, 30)); }},
        {"images/pool-extern.png", 11, 11, externMark},
        {"images/pool-edited.png", 11, 11, editedMark},
        {"images/pool-trash.png", 15, 14, trash},
        {"images/pool-record-open.png", 16, 14, [](int x, int y) { return folder(x, y, true, true); }},
        {"images/pool-record-closed.png", 16, 14, [](int x, int y) { return folder(x, y, false, true); }},
        {"images/pool-region.png", 14, 12, region},
        {"images/search-animation.png", 16, 96, searchAnimation},
        {"images/preview-play.png", 13, 13, playButton},
        {"images/preview-stop.png", 13, 13, stopButton},
        {"images/preview-pause.png", 13, 13, pauseButton},
        {"images/eq-graphic.png", 300, 150, [](int x, int y) { return eqGraphic(x, y, 300, 150); }},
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
