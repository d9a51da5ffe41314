#include "ui/skin/tools/DefaultSkinArt.h"

#include "ui/controls/URoundSelector.h"
#include "ui/draw/UColor.h"

#include <algorithm>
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

// The colour set editor's hue wheel: each point has the hue and saturation the wheel reads
// there (URoundSelector::hueSatAt) at half lightness; outside the circle it is clear.
constexpr int kColorCircleSize = 128;
uint32_t colorCircle(int x, int y)
{
    const int32_t centre = kColorCircleSize / 2;
    double angle = 0.0, distance = 0.0;
    URoundSelector::polar(centre - x, centre - y, angle, distance);
    if (distance > centre)
        return 0;
    UColor color;
    color.setHLS(int32_t(angle / URoundSelector::kFull * 255.0), 127, int32_t(distance / centre * 255.0));
    const uint32_t rgb = color.getRGB();
    return opaque(rgb >> 16, rgb >> 8, rgb);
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

// The project browser's icons: a framed tile in the kind's colour with a mark. Marks: 0
// none, 1 a lane line (tracks), 2 a block (parts and events), 3 a flag (markers), 4 a wave
// (audio and automation), 5 a note head, 6 an open folder, 7 a closed folder.
uint32_t browserIcon(int x, int y, uint32_t r, uint32_t g, uint32_t b, int mark)
{
    if (mark >= 6)
        return folder(x, y, mark == 6, false);
    if (x < 1 || y < 1 || x > 14 || y > 14)
        return kPaper;
    const uint32_t rim = opaque(r / 2, g / 2, b / 2);
    if (x == 1 || y == 1 || x == 14 || y == 14)
        return rim;
    const uint32_t ink = opaque(250, 250, 250);
    switch (mark) {
    case 1:
        return y == 8 ? ink : opaque(r, g, b);
    case 2:
        return x >= 4 && x <= 11 && y >= 5 && y <= 10 ? ink : opaque(r, g, b);
    case 3:
        return (x == 4 && y >= 3 && y <= 12) || (x > 4 && x <= 10 && y >= 3 && y <= 6) ? ink : opaque(r, g, b);
    case 4:
        return y == 8 + int(std::lround(3.0 * std::sin(x * 0.9))) ? ink : opaque(r, g, b);
    case 5: {
        const int dx = x - 6, dy = y - 10;
        return dx * dx + dy * dy <= 5 || (x == 8 && y >= 3 && y <= 10) ? ink : opaque(r, g, b);
    }
    default:
        return opaque(r, g, b);
    }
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


// --- The effect editors' and inputs window's pieces ---------------------------------------

// A rounded button face of w x h: a dark rim, the face's colour inside, pressed one shade
// darker; `mark` says which inner pixels carry the symbol.
uint32_t buttonFace(int x, int y, int w, int h, uint32_t r, uint32_t g, uint32_t b, bool pressed, bool mark)
{
    const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
    // White is the key colour the editors leave out: rounded corners.
    if (corner)
        return opaque(255, 255, 255);
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
        return opaque(40, 42, 48);
    if (mark)
        return pressed ? opaque(200, 200, 200) : opaque(245, 245, 245);
    return pressed ? opaque(r * 3 / 4, g * 3 / 4, b * 3 / 4) : opaque(r, g, b);
}

// Four frames of a switch of w x h, one below the other: off, off pressed, on, on pressed.
uint32_t toggleStrip(int x, int y, int w, int h, uint32_t onColor, bool (*mark)(int, int, int, int))
{
    const int frame = y / h;
    const bool on = frame >= 2, pressed = frame % 2 == 1;
    const int fy = y % h;
    const uint32_t r = on ? (onColor >> 16 & 0xFF) : 88, g = on ? (onColor >> 8 & 0xFF) : 92,
                   b = on ? (onColor & 0xFF) : 100;
    return buttonFace(x, fy, w, h, r, g, b, pressed, mark(x, fy, w, h));
}

// A letter-like mark drawn in a 5 x 7 cell at the centre, one text a row ('#' inked).
using CellRows = const char* const[7];

template <CellRows& rows> bool cellMark(int x, int y, int w, int h)
{
    const int left = (w - 5) / 2, top = (h - 7) / 2;
    const int cx = x - left, cy = y - top;
    return cx >= 0 && cx < 5 && cy >= 0 && cy < 7 && rows[cy][cx] == '#';
}

// "W" for write, "R" for read; the track row switches' mute, solo, record enable (a dot),
// monitor (a speaker) and lock (a padlock).
constexpr CellRows kWriteRows = {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"};
constexpr CellRows kReadRows = {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"};
constexpr CellRows kMuteRows = {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"};
constexpr CellRows kSoloRows = {".####", "#....", "#....", ".###.", "....#", "....#", "####."};
constexpr CellRows kRecordRows = {".....", ".###.", "#####", "#####", "#####", ".###.", "....."};
constexpr CellRows kMonitorRows = {"...#.", "..##.", "####.", "####.", "####.", "..##.", "...#."};
constexpr CellRows kLockRows = {".###.", "#...#", "#...#", "#####", "##.##", "##.##", "#####"};
// An event's name bar: its lock, and the mark of data that several events share (two
// squares over each other), dark on white (white is left out where the bar is drawn).
constexpr CellRows kSharedRows = {"###..", "#.#..", "#.#..", "#####", "..#.#", "..#.#", "..###"};
constexpr int kEventIconSide = 7;
uint32_t eventIcon(bool (*mark)(int, int, int, int), int x, int y)
{
    return mark(x, y, kEventIconSide, kEventIconSide) ? opaque(40, 40, 48) : kPaper;
}

// A track row's switch: the four frames of toggleStrip with square corners (the row's
// background does not show through them).
uint32_t trackSwitch(int x, int y, uint32_t onColor, bool (*mark)(int, int, int, int))
{
    const int w = kTrackSwitchWidth, h = kTrackSwitchHeight, fy = y % h;
    if ((x == 0 || x == w - 1) && (fy == 0 || fy == h - 1))
        return opaque(40, 42, 48);
    return toggleStrip(x, y, w, h, onColor, mark);
}

// The on/off mark: a ring open at the top with a bar through the gap.
bool powerMark(int x, int y, int w, int h)
{
    const int dx = 2 * x - (w - 1), dy = 2 * y - (h - 1);
    const int d = dx * dx + dy * dy;
    const bool ring = d >= 7 * 7 && d <= 10 * 10 && !(dy < 0 && std::abs(dx) < 5);
    const bool bar = std::abs(dx) <= 1 && dy <= 0 && dy >= -10;
    return ring || bar;
}

bool noMark(int, int, int, int) { return false; }

// Two frames of a push button (up, pressed) with a triangle pointing up or down.
uint32_t stepButton(int x, int y, int w, int h, bool up)
{
    const bool pressed = y >= h;
    const int fy = y % h;
    const int row = up ? fy - 4 : (h - 1 - fy) - 4;
    const bool mark = row >= 0 && row <= 5 && std::abs(2 * x - (w - 1)) <= 2 * row;
    return buttonFace(x, fy, w, h, 96, 104, 120, pressed, mark);
}

// A strip of w x h shaded from top to bottom with a light top line and a dark bottom line.
uint32_t strip(int, int y, int h, uint32_t r, uint32_t g, uint32_t b)
{
    if (y == 0)
        return opaque(r + 40, g + 40, b + 40);
    if (y == h - 1)
        return opaque(r / 2, g / 2, b / 2);
    const int shade = 12 - 24 * y / h;
    return opaque(r + shade, g + shade, b + shade);
}

// An inputs row: two name lines on the left, the switch's well and the two name fields.
uint32_t inputRow(int x, int y, int w, int h)
{
    if (x >= 198 && x <= 230 && y >= 9 && y <= 41 - 10)
        return opaque(52, 56, 64);
    if (x >= 242 && x < w - 2 && ((y >= 4 && y <= 20) || (y >= 20 && y <= 36)))
        return y == 20 ? opaque(90, 96, 108) : opaque(236, 238, 242);
    return strip(x, y, h, 120, 126, 138);
}

// An inter-application device's row: the device's channel name on the left, the switch's
// well and the light field of the mixer channel's name.
uint32_t rewireRow(int x, int y, int w, int h)
{
    if (x >= 125 && x <= 187 && y >= 2 && y <= h - 2)
        return opaque(52, 56, 64);
    if (x >= 190 && x < w - 1 && y >= 2 && y <= h - 2)
        return opaque(236, 238, 242);
    return strip(x, y, h, 120, 126, 138);
}

// The row's switch: four frames of 58 x 58 of which a row shows the top 14 pixels.
uint32_t rewireSwitch(int x, int y)
{
    const int frame = y / 58, fy = y % 58;
    if (fy >= 14)
        return opaque(52, 56, 64);
    return toggleStrip(x, frame * 14 + fy, 58, 14, 0x40C060, powerMark);
}

// An output strip: a fader well in each bus's half (its strip lies at 0 and 60) on a grey strip,
// a groove between the halves, dark at the right edge.
uint32_t outputStrip(int x, int y, int w, int h)
{
    if (y >= 60 && y <= 214 && ((x >= 20 && x <= 37) || (x >= 80 && x <= 97)))
        return opaque(52, 56, 64);
    if (x == w - 1)
        return opaque(40, 42, 48);
    if (x == w / 2 - 1 && y >= 44 && y < 256)
        return opaque(112, 118, 128);
    return strip(x, y, h, 132, 138, 150);
}

// An output bus's level meter: lit green, amber in the top quarter, red in the top tenth; unlit, the same bands dimmed in a dark groove. A dark row every fifth marks the steps.
uint32_t outputMeter(int x, int y, int w, int h, bool lit)
{
    if (x == 0 || x == w - 1)
        return opaque(28, 30, 34);
    if (y % 5 == 4)
        return lit ? opaque(30, 34, 30) : opaque(24, 26, 30);
    const bool red = y < h / 10, amber = !red && y < h / 4;
    if (!lit)
        return red ? opaque(70, 36, 36) : amber ? opaque(70, 62, 34) : opaque(36, 58, 40);
    return red ? opaque(236, 64, 52) : amber ? opaque(240, 196, 60) : opaque(92, 208, 106);
}

// The effect row's background: the name field's and program field's wells on a grey strip.
uint32_t effectRow(int x, int y, int w, int h)
{
    if (x >= 113 && x <= 232 && y >= 5 && y <= 18)
        return opaque(236, 238, 242);
    if (x >= 153 && x <= 197 && y >= 21 && y <= 34)
        return opaque(70, 74, 84);
    if (x == w - 1)
        return opaque(40, 42, 48);
    return strip(x, y, h, 150, 154, 164);
}

// The parameter slider's handle on the key colour white, which is left out when drawn.
uint32_t sliderHandle(int x, int y, int w, int h)
{
    if (x == 0 || x == w - 1 || y == 0 || y == h - 1)
        return opaque(40, 42, 48);
    if (x == w / 2)
        return opaque(30, 30, 30);
    return opaque(180, 186, 198);
}

// The parameter row: a quiet strip with the slider's groove where the slider lies.
uint32_t parameterRow(int x, int y, int w, int h)
{
    if (x >= 145 && x <= 295 && y >= 13 && y <= 16)
        return y == 13 ? opaque(40, 42, 48) : opaque(70, 74, 84);
    if (x == w - 1)
        return opaque(100, 104, 112);
    return strip(x, y, h, 168, 172, 182);
}

} // namespace

const std::vector<Picture>& pictures()
{
    static const std::vector<Picture> all = [] {
    std::vector<Picture> pictures = {
        {"images/background.png", 240, 120, background},
        {"images/knob.png", kKnobSize, kKnobSize * kKnobFrames, knob},
        {"images/lamp.png", 16, 16, lamp},
        {"images/switch.png", 40, 40, sliding},
        {"images/radio.png", 18, 36, radio},
        {"images/color-circle.png", kColorCircleSize, kColorCircleSize, colorCircle},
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
        {"images/browser-tempo-track.png", 16, 16, [](int x, int y) { return browserIcon(x, y, 200, 120, 40, 1); }},
        {"images/browser-signature-track.png", 16, 16, [](int x, int y) { return browserIcon(x, y, 160, 100, 200, 1); }},
        {"images/browser-automation-track.png", 16, 16, [](int x, int y) { return browserIcon(x, y, 60, 160, 90, 4); }},
        {"images/browser-midi-track.png", 16, 16, [](int x, int y) { return browserIcon(x, y, 70, 110, 210, 1); }},
        {"images/browser-audio-track.png", 16, 16, [](int x, int y) { return browserIcon(x, y, 40, 150, 170, 4); }},
        {"images/browser-folder-open.png", 16, 16, [](int x, int y) { return browserIcon(x, y, 230, 190, 90, 6); }},
        {"images/browser-folder-closed.png", 16, 16, [](int x, int y) { return browserIcon(x, y, 230, 190, 90, 7); }},
        {"images/browser-video-track.png", 16, 16, [](int x, int y) { return browserIcon(x, y, 120, 120, 130, 1); }},
        {"images/browser-marker.png", 16, 16, [](int x, int y) { return browserIcon(x, y, 210, 60, 60, 3); }},
        {"images/browser-range-marker.png", 16, 16, [](int x, int y) { return browserIcon(x, y, 210, 120, 60, 3); }},
        {"images/browser-unknown.png", 16, 16, [](int x, int y) { return browserIcon(x, y, 150, 150, 150, 0); }},
        {"images/browser-midi-part.png", 16, 16, [](int x, int y) { return browserIcon(x, y, 70, 110, 210, 2); }},
        {"images/browser-audio-part.png", 16, 16, [](int x, int y) { return browserIcon(x, y, 40, 150, 170, 2); }},
        {"images/browser-audio-event.png", 16, 16, [](int x, int y) { return browserIcon(x, y, 40, 150, 170, 4); }},
        {"images/browser-video-event.png", 16, 16, [](int x, int y) { return browserIcon(x, y, 120, 120, 130, 2); }},
        {"images/browser-midi-note.png", 16, 16, [](int x, int y) { return browserIcon(x, y, 70, 110, 210, 5); }},
        // The browser's list column: a dark arrow at the current row.
        {"images/list-arrow.png", 8, 11,
         [](int x, int y) { return x <= std::min(y, 10 - y) ? opaque(40, 40, 48) : kPaper; }},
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
        {"images/fx-head-background.png", 1024, 41,
         [](int x, int y) { return strip(x, y, 41, 132, 136, 148); }},
        {"images/fx-head-onoff.png", 22, 60,
         [](int x, int y) { return toggleStrip(x, y, 22, 15, 0x40C060, powerMark); }},
        {"images/fx-head-up.png", 17, 30, [](int x, int y) { return stepButton(x, y, 17, 15, true); }},
        {"images/fx-head-down.png", 17, 30, [](int x, int y) { return stepButton(x, y, 17, 15, false); }},
        {"images/auto-write.png", 20, 60, [](int x, int y) { return toggleStrip(x, y, 20, 15, 0xD03828, cellMark<kWriteRows>); }},
        {"images/auto-read.png", 19, 60, [](int x, int y) { return toggleStrip(x, y, 19, 15, 0x30A050, cellMark<kReadRows>); }},
        {"images/track-mute.png", kTrackSwitchWidth, 4 * kTrackSwitchHeight,
         [](int x, int y) { return trackSwitch(x, y, 0x3890D0, cellMark<kMuteRows>); }},
        {"images/track-solo.png", kTrackSwitchWidth, 4 * kTrackSwitchHeight,
         [](int x, int y) { return trackSwitch(x, y, 0xC8A820, cellMark<kSoloRows>); }},
        {"images/track-record.png", kTrackSwitchWidth, 4 * kTrackSwitchHeight,
         [](int x, int y) { return trackSwitch(x, y, 0xD03828, cellMark<kRecordRows>); }},
        {"images/track-monitor.png", kTrackSwitchWidth, 4 * kTrackSwitchHeight,
         [](int x, int y) { return trackSwitch(x, y, 0xD07828, cellMark<kMonitorRows>); }},
        {"images/track-lock.png", kTrackSwitchWidth, 4 * kTrackSwitchHeight,
         [](int x, int y) { return trackSwitch(x, y, 0x707890, cellMark<kLockRows>); }},
        {"images/event-lock.png", kEventIconSide, kEventIconSide,
         [](int x, int y) { return eventIcon(cellMark<kLockRows>, x, y); }},
        {"images/event-shared.png", kEventIconSide, kEventIconSide,
         [](int x, int y) { return eventIcon(cellMark<kSharedRows>, x, y); }},
        {"images/input-row.png", kInputRowWidth, 41,
         [](int x, int y) { return inputRow(x, y, kInputRowWidth, 41); }},
        {"images/input-active.png", 27, 108, [](int x, int y) { return toggleStrip(x, y, 27, 27, 0x40C060, powerMark); }},
        {"images/input-title.png", 430, 26, [](int x, int y) { return strip(x, y, 26, 96, 104, 124); }},
        {"images/rewire-row.png", 340, 19, [](int x, int y) { return rewireRow(x, y, 340, 19); }},
        {"images/rewire-active.png", 58, 4 * 58, [](int x, int y) { return rewireSwitch(x, y); }},
        {"images/rewire-title.png", 340, 28, [](int x, int y) { return strip(x, y, 28, 96, 104, 124); }},
        {"images/output-window-strip.png", 120, 300, [](int x, int y) { return outputStrip(x, y, 120, 300); }},
        {"images/output-meter-lit.png", 8, 150, [](int x, int y) { return outputMeter(x, y, 8, 150, true); }},
        {"images/output-meter-dark.png", 8, 150, [](int x, int y) { return outputMeter(x, y, 8, 150, false); }},
    };
    appendToolBarPictures(pictures);
    appendTransportPanelPictures(pictures);
    return pictures;
    }();
    return all;
}

const std::vector<NumberedPicture>& numberedPictures()
{
    static const std::vector<NumberedPicture> all = [] {
    std::vector<NumberedPicture> pictures = {
        {kMasterGainPicture, 290, 20, [](int x, int y) { return strip(x, y, 20, 84, 92, 112); }},
        {kEffectRowPicture, 285, 40, [](int x, int y) { return effectRow(x, y, 285, 40); }},
        {kEditButtonPicture, 28, 60, [](int x, int y) { return toggleStrip(x, y, 28, 15, 0x4080D0, noMark); }},
        {kParameterRowPicture, 305, 30, [](int x, int y) { return parameterRow(x, y, 305, 30); }},
        {kSliderHandlePicture, 9, 15, [](int x, int y) { return sliderHandle(x, y, 9, 15); }},
    };
    appendFadeEditorPictures(pictures);
    appendHistoryPanelPictures(pictures);
    appendScoreIconBarPictures(pictures);
    return pictures;
    }();
    return all;
}

const NumberedPicture* findNumberedPicture(int number)
{
    for (const NumberedPicture& picture : numberedPictures())
        if (picture.number == number)
            return &picture;
    return nullptr;
}

const Picture* findPicture(const char* file)
{
    for (const Picture& picture : pictures())
        if (file && std::strcmp(picture.file, file) == 0)
            return &picture;
    return nullptr;
}

} // namespace lumetra::skinart
