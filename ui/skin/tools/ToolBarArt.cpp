// The tool bars' pictures: the two button faces and the tools' icons. A face holds four
// states of 30 × 30 one below the other (off, off pressed, on, on pressed) and one column
// more than a button, which the button leaves out; an icon is sketched on a 20 × 20 grid of
// palette letters, white being the colour its transparent copy leaves out.
#include "ui/skin/tools/DefaultSkinArt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace lumetra::skinart {

namespace {

constexpr uint32_t opaque(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }

// --- Faces --------------------------------------------------------------------------------

// The bevel's light and shade, the rim, and the fill of each state. The on state is a clear
// blue, so the active tool stands out from the grey ones.
uint32_t face(int x, int y, bool option)
{
    const int fy = y % kToolFaceState;
    const int frame = y / kToolFaceState;
    const bool on = frame >= 2, pressed = frame % 2 == 1, sunk = on || pressed;
    const int last = kToolFaceState - 1;
    if (x >= kToolFaceState)
        return opaque(112, 118, 128);
    if (x == 0 || fy == 0 || x == last || fy == last)
        return opaque(80, 86, 98);
    const bool topLeft = x == 1 || fy == 1, bottomRight = x == last - 1 || fy == last - 1;
    if (topLeft || bottomRight)
        return topLeft != sunk ? opaque(250, 250, 252) : opaque(112, 120, 136);
    // The option face's corner mark: a small triangle pointing at the bottom right corner.
    if (option && x >= 21 && fy >= 21 && x <= 26 && fy <= 26 && x + fy >= 47)
        return opaque(32, 40, 48);
    const int shade = fy / 4;
    if (on)
        return pressed ? opaque(110 - shade, 154 - shade, 214 - shade) : opaque(138 - shade, 180 - shade, 236 - shade);
    return pressed ? opaque(188 - shade, 192 - shade, 200 - shade) : opaque(226 - shade, 228 - shade, 234 - shade);
}

// --- Icons --------------------------------------------------------------------------------

constexpr int kSide = kToolIconSide;
constexpr uint32_t kClear = opaque(255, 255, 255);
constexpr uint32_t kInk = opaque(32, 40, 48);
constexpr uint32_t kPaper = opaque(246, 246, 246);

// A grid of letters: '.' clear, '#' ink, '+' paper, 'o' and 'x' the icon's two colours.
struct Sketch {
    char cell[kSide][kSide];
    uint32_t first = kInk, second = kInk;

    Sketch(uint32_t a, uint32_t b) : first(a), second(b)
    {
        for (auto& row : cell)
            std::fill(std::begin(row), std::end(row), '.');
    }
    // GCC 12 at -O2 sees a store past the grid through the inlined box loops, which the bounds
    // test here excludes (a false -Wstringop-overflow).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    void put(int x, int y, char c)
    {
        if (x >= 0 && y >= 0 && x < kSide && y < kSide)
            cell[y][x] = c;
    }
#pragma GCC diagnostic pop
    // Every pixel whose centre lies within half the width of the segment.
    void line(double x0, double y0, double x1, double y1, double width, char c)
    {
        const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const double t = length2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0) : 0.0;
                const double px = x0 + t * dx - x, py = y0 + t * dy - y;
                if (px * px + py * py <= width * width / 4)
                    put(x, y, c);
            }
    }
    void disk(double cx, double cy, double r, char c)
    {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    put(x, y, c);
    }
    void ring(double cx, double cy, double r, double width, char c)
    {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
                if (d <= r && d > r - width)
                    put(x, y, c);
            }
    }
    // Inclusive corners.
    void box(int left, int top, int right, int bottom, char c)
    {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                put(x, y, c);
    }
    void frame(int left, int top, int right, int bottom, char c)
    {
        for (int x = left; x <= right; ++x) {
            put(x, top, c);
            put(x, bottom, c);
        }
        for (int y = top; y <= bottom; ++y) {
            put(left, y, c);
            put(right, y, c);
        }
    }
    // A function's graph over the grid's inner width, y given from 0 (bottom) to 1 (top).
    template <class F>
    void graph(F f, char c)
    {
        constexpr double kLeft = 2, kRight = kSide - 3, kTop = 4, kBottom = kSide - 5;
        double lastX = kLeft, lastY = kBottom - f(0.0) * (kBottom - kTop);
        for (int i = 1; i <= 64; ++i) {
            const double t = i / 64.0;
            const double x = kLeft + t * (kRight - kLeft), y = kBottom - f(t) * (kBottom - kTop);
            line(lastX, lastY, x, y, 1.6, c);
            lastX = x;
            lastY = y;
        }
    }
    uint32_t pixel(int x, int y) const
    {
        switch (cell[y][x]) {
        case '#': return kInk;
        case '+': return kPaper;
        case 'o': return first;
        case 'x': return second;
        default: return kClear;
        }
    }
};

// The mouse pointer, drawn to the pixel; `left` moves it.
void pointer(Sketch& s, int left, int top)
{
    static const char* const rows[] = {
        "#", "##", "#+#", "#++#", "#+++#", "#++++#", "#+++++#", "#++++++#", "#+++++++#", "#++++####",
        "#+#++#", "##.#++#", "#...#++#", "....#++#", ".....##",
    };
    int y = top;
    for (const char* row : rows) {
        for (int x = 0; row[x]; ++x)
            if (row[x] != '.')
                s.put(left + x, y, row[x]);
        ++y;
    }
}

Sketch arrow()
{
    Sketch s(kInk, kInk);
    pointer(s, 6, 2);
    return s;
}

// A range between two bars with an arrow to each.
Sketch range()
{
    Sketch s(opaque(150, 190, 240), kInk);
    s.box(2, 5, 17, 14, 'o');
    s.line(1, 3, 1, 16, 1, '#');
    s.line(18, 3, 18, 16, 1, '#');
    s.box(3, 9, 16, 10, '#');
    for (int i = 0; i < 3; ++i) {
        s.box(3 + i, 9 - i, 3 + i, 10 + i, '#');
        s.box(16 - i, 9 - i, 16 - i, 10 + i, '#');
    }
    return s;
}

// Scissors: two blades crossing, two red grips.
Sketch scissors()
{
    Sketch s(opaque(200, 40, 40), kInk);
    s.line(15.5, 1, 5.5, 11, 2, '#');
    s.line(4.5, 1, 14.5, 11, 2, '#');
    s.ring(4.5, 14.5, 3.6, 1.6, 'o');
    s.ring(14.5, 14.5, 3.6, 1.6, 'o');
    s.disk(10, 6, 1, '+');
    return s;
}

// A tube of glue with its nozzle and a drop.
Sketch glue()
{
    Sketch s(opaque(240, 200, 60), opaque(60, 120, 220));
    s.box(6, 8, 13, 18, 'o');
    s.frame(6, 8, 13, 18, '#');
    s.box(7, 6, 12, 7, '#');
    s.box(9, 2, 10, 5, '#');
    s.box(7, 12, 12, 14, 'x');
    s.disk(15.5, 3.5, 1.6, 'x');
    return s;
}

// An eraser at an angle, its rubber end down, and the trace it leaves.
Sketch eraser()
{
    Sketch s(opaque(236, 120, 150), opaque(90, 130, 200));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double u = ((x - 10.0) - (y - 9.0)) / std::sqrt(2.0), v = ((x - 10.0) + (y - 9.0)) / std::sqrt(2.0);
            if (std::fabs(u) > 8.0 || std::fabs(v) > 3.6)
                continue;
            const bool edge = std::fabs(u) > 7.0 || std::fabs(v) > 2.7;
            s.put(x, y, edge ? '#' : (u < -1.5 ? 'o' : 'x'));
        }
    s.line(2, 18, 9, 18, 1, '#');
    return s;
}

// A magnifying glass.
Sketch magnifier()
{
    Sketch s(opaque(200, 224, 248), kInk);
    s.disk(8, 8, 5, 'o');
    s.ring(8, 8, 6.6, 2, '#');
    s.line(12.5, 12.5, 17.5, 17.5, 3.2, '#');
    return s;
}

// A red cross.
Sketch cross()
{
    Sketch s(opaque(210, 40, 40), kInk);
    s.line(3.5, 3.5, 15.5, 15.5, 3.4, 'o');
    s.line(15.5, 3.5, 3.5, 15.5, 3.4, 'o');
    return s;
}

// Three drum notes (diamonds) along a stroke.
Sketch strokeNotes()
{
    Sketch s(opaque(90, 130, 200), kInk);
    s.line(1.5, 10.5, 18.5, 10.5, 1.2, '#');
    for (const int cx : {4, 10, 16})
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const int d = std::abs(x - cx) + std::abs(y - 10);
                if (d <= 3)
                    s.put(x, y, d == 3 ? '#' : 'o');
            }
    return s;
}

// A pencil from its tip at the bottom left to its end at the top right.
Sketch pencil()
{
    Sketch s(opaque(240, 196, 70), opaque(236, 150, 160));
    const double ax = 1 / std::sqrt(2.0), ay = -1 / std::sqrt(2.0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double dx = x - 2.5, dy = y - 17.5;
            const double u = dx * ax + dy * ay, v = -dx * ay + dy * ax;
            if (u < 0 || u > 21.0)
                continue;
            // The sharpened end narrows to the tip.
            const double half = u < 5.0 ? 0.6 + u * 0.5 : 3.1;
            if (std::fabs(v) > half)
                continue;
            const bool edge = std::fabs(v) > half - 1.0;
            char c = u < 2.0 ? '#' : u < 5.0 ? '+' : u > 18.0 ? 'x' : 'o';
            if (edge && u >= 2.0)
                c = '#';
            s.put(x, y, c);
        }
    return s;
}

// A loudspeaker; with waves for the speaker, over a double arrow for the scrub.
void speakerBody(Sketch& s, int top)
{
    s.box(2, top + 4, 5, top + 8, '#');
    for (int i = 0; i <= 4; ++i)
        s.box(6 + i, top + 4 - i, 6 + i, top + 8 + i, '#');
    s.box(3, top + 5, 4, top + 7, '+');
}

// Sound waves: arcs right of the speaker around (10, cy), up to the row `bottom`.
void waves(Sketch& s, double cy, std::initializer_list<double> radii, int bottom)
{
    for (double r : radii)
        for (int y = 0; y < bottom; ++y)
            for (int x = 12; x < kSide; ++x) {
                const double d = std::sqrt((x - 10.0) * (x - 10.0) + (y - cy) * (y - cy));
                if (d <= r + 0.7 && d > r - 0.7 && std::fabs(y - cy) < r * 0.8)
                    s.put(x, y, '#');
            }
}

Sketch speaker()
{
    Sketch s(kInk, kInk);
    speakerBody(s, 4);
    waves(s, 10.0, {4.0, 7.0}, kSide);
    return s;
}

Sketch scrub()
{
    Sketch s(kInk, kInk);
    speakerBody(s, 1);
    waves(s, 7.0, {3.5, 6.0}, 13);
    s.box(3, 16, 16, 16, '#');
    for (int i = 1; i <= 2; ++i) {
        s.box(2 + i, 16 - i, 2 + i, 16 + i, '#');
        s.box(17 - i, 16 - i, 17 - i, 16 + i, '#');
    }
    return s;
}

// The hitpoint tool's modes: a hitpoint (its marker line and head) with what a click does
// to it, crossed out, held by a padlock, or shifted by arrows.
void hitpoint(Sketch& s, int x)
{
    s.box(x, 2, x, kSide - 3, 'o');
    for (int i = 0; i < 4; ++i)
        s.box(x - 3 + i, 2 + i, x + 3 - i, 2 + i, 'o');
}

Sketch hitpointDisable()
{
    Sketch s(opaque(40, 110, 200), opaque(200, 40, 40));
    hitpoint(s, 9);
    s.line(3, 8, 16, 17, 2.0, 'x');
    s.line(16, 8, 3, 17, 2.0, 'x');
    return s;
}

Sketch hitpointLock()
{
    Sketch s(opaque(40, 110, 200), kInk);
    hitpoint(s, 6);
    s.ring(14, 11, 3.5, 1.5, '#');
    s.box(10, 11, 18, 17, '#');
    s.box(13, 13, 15, 15, '+');
    return s;
}

Sketch hitpointMove()
{
    Sketch s(opaque(40, 110, 200), kInk);
    hitpoint(s, 10);
    s.box(2, 13, 17, 13, '#');
    for (int i = 1; i <= 3; ++i) {
        s.box(2 + i, 13 - i, 2 + i, 13 + i, '#');
        s.box(17 - i, 13 - i, 17 - i, 13 + i, '#');
    }
    return s;
}

// The draw tool's shapes as graphs.
Sketch shape(double (*f)(double))
{
    Sketch s(kInk, kInk);
    s.graph(f, '#');
    return s;
}

// The select tool's sizing modes: the pointer beside a box with what sizing does to it.
Sketch sizingMovesContents()
{
    Sketch s(opaque(150, 190, 240), kInk);
    pointer(s, 1, 1);
    s.box(9, 11, 18, 18, 'o');
    s.frame(9, 11, 18, 18, '#');
    s.box(11, 14, 16, 15, '#');
    s.box(15, 13, 15, 16, '#');
    return s;
}

Sketch sizingStretches()
{
    Sketch s(opaque(150, 190, 240), kInk);
    pointer(s, 1, 1);
    s.box(9, 11, 18, 18, 'o');
    s.frame(9, 11, 18, 18, '#');
    // A wave drawn out to the box's width.
    for (int x = 10; x <= 17; ++x)
        s.put(x, 14 + int(std::lround(1.5 * std::sin((x - 10) * 0.9))), '#');
    return s;
}

// --- The score window's tool bar and icon bar ---------------------------------------------

// A note head (filled unless `open`) with its stem to the top and `flags` flags; a whole note
// has no stem.
Sketch note(bool open, bool stem, int flags)
{
    Sketch s(kInk, kInk);
    const double cx = stem ? 8 : 10, cy = 14;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double dx = (x - cx) / 3.6, dy = (y - cy) / 2.6;
            const double d = dx * dx + dy * dy;
            if (d <= 1.0 && (!open || d > 0.4))
                s.put(x, y, '#');
        }
    if (stem) {
        s.line(11.2, 2, 11.2, 14, 1.2, '#');
        for (int i = 0; i < flags; ++i)
            s.line(11.5, 2.0 + 2.6 * i, 15.5, 6.0 + 2.6 * i, 1.4, '#');
    }
    return s;
}

// Digit 3 over a bracket, the triplet.
Sketch triplet()
{
    Sketch s(kInk, kInk);
    s.line(7, 3, 12, 3, 1.4, '#');
    s.line(12, 3, 10, 7, 1.4, '#');
    s.ring(9.5, 10, 3, 1.4, '#');
    s.box(4, 6, 8, 9, '.');
    s.line(3, 17, 3, 15, 1.2, '#');
    s.line(3, 17, 16, 17, 1.2, '#');
    s.line(16, 17, 16, 15, 1.2, '#');
    return s;
}

Sketch dot()
{
    Sketch s(kInk, kInk);
    s.disk(10, 10, 2.6, '#');
    return s;
}

// The accidentals: a flat, a sharp, a natural, and a question mark for automatic spelling.
void flat(Sketch& s, double x)
{
    s.line(x, 2, x, 16, 1.2, '#');
    s.ring(x + 2, 13.5, 2.8, 1.3, '#');
    s.box(int(x) - 3, 9, int(x), 17, '.');
    s.line(x, 2, x, 16, 1.2, '#');
}

void sharp(Sketch& s, double x)
{
    s.line(x - 1.5, 3, x - 1.5, 17, 1.1, '#');
    s.line(x + 1.5, 2, x + 1.5, 16, 1.1, '#');
    s.line(x - 4, 8, x + 4, 6.5, 1.6, '#');
    s.line(x - 4, 13, x + 4, 11.5, 1.6, '#');
}

Sketch flats(int count)
{
    Sketch s(kInk, kInk);
    for (int i = 0; i < count; ++i)
        flat(s, count == 1 ? 8 : 5 + 7 * i);
    return s;
}

Sketch sharps(int count)
{
    Sketch s(kInk, kInk);
    if (count == 1) {
        sharp(s, 10);
    } else {
        // The double sharp: a small cross.
        s.line(5, 5, 15, 15, 2, '#');
        s.line(15, 5, 5, 15, 2, '#');
    }
    return s;
}

Sketch natural()
{
    Sketch s(kInk, kInk);
    s.line(7, 2, 7, 14, 1.2, '#');
    s.line(13, 6, 13, 18, 1.2, '#');
    s.line(7, 8, 13, 6.5, 1.8, '#');
    s.line(7, 14, 13, 12.5, 1.8, '#');
    return s;
}

Sketch automatic()
{
    Sketch s(kInk, kInk);
    s.ring(10, 7, 4, 1.6, '#');
    s.box(5, 7, 9, 11, '.');
    s.line(10, 11, 10, 13, 1.6, '#');
    s.disk(10, 16.5, 1.2, '#');
    return s;
}

// The "i" of the info line, the icon bar's three cells, the solo's "S" in a box.
Sketch infoIcon()
{
    Sketch s(opaque(60, 120, 220), kInk);
    s.disk(10, 10, 8, 'o');
    s.disk(10, 5.5, 1.3, '+');
    s.box(9, 8, 11, 15, '+');
    return s;
}

Sketch iconBarIcon()
{
    Sketch s(opaque(246, 246, 246), kInk);
    for (int i = 0; i < 3; ++i) {
        s.box(2 + 6 * i, 6, 6 + 6 * i, 13, 'o');
        s.frame(2 + 6 * i, 6, 6 + 6 * i, 13, '#');
    }
    return s;
}

Sketch soloIcon()
{
    Sketch s(opaque(240, 200, 60), kInk);
    s.box(3, 3, 16, 16, 'o');
    s.frame(3, 3, 16, 16, '#');
    s.line(13, 6, 7, 6, 1.4, '#');
    s.line(7, 6, 7, 10, 1.4, '#');
    s.line(7, 10, 13, 10, 1.4, '#');
    s.line(13, 10, 13, 14, 1.4, '#');
    s.line(13, 14, 7, 14, 1.4, '#');
    return s;
}

// A page with an arrow to the right: the view follows the transport.
Sketch autoscrollIcon()
{
    Sketch s(opaque(246, 246, 246), kInk);
    s.line(3, 10, 15, 10, 1.6, '#');
    s.line(15, 10, 11, 6, 1.6, '#');
    s.line(15, 10, 11, 14, 1.6, '#');
    s.line(18, 3, 18, 17, 1.2, '#');
    return s;
}

// A keyboard's keys; with a pointer the selection changer, with a dot the step input.
Sketch keysIcon(bool pointing)
{
    Sketch s(opaque(246, 246, 246), kInk);
    s.box(2, 8, 17, 17, '+');
    s.frame(2, 8, 17, 17, '#');
    for (int x = 5; x < 17; x += 3)
        s.line(x, 8, x, 17, 1, '#');
    for (int x : {4, 7, 13})
        s.box(x, 8, x + 1, 12, '#');
    if (pointing) {
        s.line(10, 1, 10, 6, 1.6, '#');
        s.line(10, 6, 7, 3, 1.4, '#');
        s.line(10, 6, 13, 3, 1.4, '#');
    } else {
        s.disk(10, 3.5, 2.2, '#');
    }
    return s;
}

// Arrows into a gap, the insert mode.
Sketch moveInsertIcon()
{
    Sketch s(opaque(246, 246, 246), kInk);
    s.line(10, 3, 10, 17, 1.2, '#');
    s.line(2, 10, 8, 10, 1.4, '#');
    s.line(8, 10, 5, 7, 1.4, '#');
    s.line(8, 10, 5, 13, 1.4, '#');
    s.box(12, 6, 18, 14, '#');
    return s;
}

// The filters: a head on a line (pitch), a rising bar (note-on velocity), a falling bar
// (note-off velocity).
Sketch pitchFilterIcon()
{
    Sketch s = note(false, true, 0);
    s.line(2, 9, 17, 9, 1, '#');
    return s;
}

Sketch velocityIcon(bool on)
{
    Sketch s(opaque(60, 160, 80), kInk);
    for (int i = 0; i < 4; ++i) {
        const int height = on ? 3 + 3 * i : 12 - 3 * i;
        s.box(2 + 4 * i, 17 - height, 4 + 4 * i, 17, 'o');
    }
    s.line(1, 18, 18, 18, 1, '#');
    return s;
}

// A capital T with a cursor bar: the text tool.
Sketch textIcon()
{
    Sketch s(kInk, kInk);
    s.box(4, 3, 15, 4, '#');
    s.box(9, 3, 10, 16, '#');
    s.box(7, 16, 12, 16, '#');
    s.line(16, 8, 16, 17, 1, '#');
    return s;
}

// A wave through the centre line, a dot where it crosses: snapping to zero crossings.
Sketch zeroCrossingIcon()
{
    Sketch s(opaque(220, 60, 50), kInk);
    s.line(1, 10, 18, 10, 1, '+');
    s.graph([](double t) { return 0.5 + 0.42 * std::sin(2 * M_PI * t); }, '#');
    s.disk(10, 10, 2.2, 'o');
    return s;
}

// An audio event: its frame with a wave inside, the event's own look in the sample editor.
Sketch showEventIcon()
{
    Sketch s(opaque(150, 188, 238), kInk);
    s.box(2, 4, 17, 15, 'o');
    s.frame(2, 4, 17, 15, '#');
    for (int x = 4; x <= 15; ++x) {
        const int h = int(std::lround(3.5 * std::fabs(std::sin(x * 0.9))));
        s.box(x, 10 - h, x, 9 + h, '#');
    }
    return s;
}

// The background of the tool bar: a light grey that darkens towards the foot.
uint32_t toolbarBackground(int, int y)
{
    const int shade = y * 24 / kScoreToolbarHeight;
    return opaque(224 - shade, 226 - shade, 230 - shade);
}

// The icon bar's cell frame: four states of a flat cell (off, off pressed, on, on pressed), the
// on states in the tool face's blue; a shift cell is a push button of two (up and pressed) in
// a warmer grey.
uint32_t cellFrame(int x, int y, bool shift)
{
    const int state = y / kScoreIconCell, fy = y % kScoreIconCell;
    const bool on = state >= 2, pressed = state % 2 == 1;
    const int last = kScoreIconCell - 1;
    if (x == 0 || fy == 0 || x == last || fy == last)
        return opaque(112, 118, 128);
    if (on || pressed)
        return pressed && !on ? opaque(196, 200, 208) : opaque(150, 188, 238);
    return shift ? opaque(238, 234, 226) : opaque(240, 241, 244);
}

std::shared_ptr<const Sketch> keep(Sketch s) { return std::make_shared<const Sketch>(s); }

Picture iconPicture(const char* file, Sketch sketch)
{
    std::shared_ptr<const Sketch> kept = keep(sketch);
    return {file, kSide, kSide, [kept](int x, int y) { return kept->pixel(x, y); }};
}

} // namespace

void appendToolBarPictures(std::vector<Picture>& out)
{
    out.push_back({"images/tool-face.png", kToolFaceWidth, 4 * kToolFaceState, [](int x, int y) { return face(x, y, false); }});
    out.push_back({"images/tool-face-option.png", kToolFaceWidth, 4 * kToolFaceState,
                   [](int x, int y) { return face(x, y, true); }});
    out.push_back(iconPicture("images/tool-arrow.png", arrow()));
    out.push_back(iconPicture("images/tool-range.png", range()));
    out.push_back(iconPicture("images/tool-split.png", scissors()));
    out.push_back(iconPicture("images/tool-glue.png", glue()));
    out.push_back(iconPicture("images/tool-erase.png", eraser()));
    out.push_back(iconPicture("images/tool-zoom.png", magnifier()));
    out.push_back(iconPicture("images/tool-mute.png", cross()));
    out.push_back(iconPicture("images/tool-draw.png", pencil()));
    out.push_back(iconPicture("images/tool-stroke.png", strokeNotes()));
    out.push_back(iconPicture("images/tool-scrub.png", scrub()));
    out.push_back(iconPicture("images/tool-speaker.png", speaker()));
    out.push_back(iconPicture("images/tool-hitpoint-disable.png", hitpointDisable()));
    out.push_back(iconPicture("images/tool-hitpoint-lock.png", hitpointLock()));
    out.push_back(iconPicture("images/tool-hitpoint-move.png", hitpointMove()));
    out.push_back(iconPicture("images/tool-line.png", shape([](double t) { return t; })));
    out.push_back(iconPicture("images/tool-parabola.png", shape([](double t) { return (2 * t - 1) * (2 * t - 1); })));
    out.push_back(iconPicture("images/tool-sine.png", shape([](double t) { return 0.5 + 0.5 * std::sin(2 * M_PI * t); })));
    out.push_back(iconPicture("images/tool-triangle.png",
                              shape([](double t) { return t < 0.25 ? 0.5 + 2 * t : t < 0.75 ? 1.5 - 2 * t : 2 * t - 1.5; })));
    out.push_back(iconPicture("images/tool-square.png", shape([](double t) { return t < 0.5 ? 1.0 : 0.0; })));
    // The curve tool's paint mode: a freehand stroke.
    out.push_back(iconPicture("images/tool-paint.png",
                              shape([](double t) { return 0.5 + 0.35 * std::sin(7.0 * t) * std::cos(2.5 * t); })));
    out.push_back(iconPicture("images/tool-sizing-moves-contents.png", sizingMovesContents()));
    out.push_back(iconPicture("images/tool-sizing-stretches.png", sizingStretches()));
    // The score window's tool bar and icon bar.
    out.push_back({"images/score-toolbar-background.png", 8, kScoreToolbarHeight, &toolbarBackground});
    out.push_back(iconPicture("images/score-info.png", infoIcon()));
    out.push_back(iconPicture("images/score-iconbar.png", iconBarIcon()));
    out.push_back(iconPicture("images/score-solo.png", soloIcon()));
    out.push_back(iconPicture("images/score-autoscroll.png", autoscrollIcon()));
    out.push_back(iconPicture("images/tool-zero-crossing.png", zeroCrossingIcon()));
    out.push_back(iconPicture("images/tool-show-event.png", showEventIcon()));
    out.push_back(iconPicture("images/score-step-input.png", keysIcon(false)));
    out.push_back(iconPicture("images/score-selection-changer.png", keysIcon(true)));
    out.push_back(iconPicture("images/score-move-insert.png", moveInsertIcon()));
    out.push_back(iconPicture("images/score-pitch-filter.png", pitchFilterIcon()));
    out.push_back(iconPicture("images/score-on-velocity.png", velocityIcon(true)));
    out.push_back(iconPicture("images/score-off-velocity.png", velocityIcon(false)));
    out.push_back(iconPicture("images/score-note-tool.png", note(false, true, 1)));
    out.push_back(iconPicture("images/score-text-tool.png", textIcon()));
    out.push_back(iconPicture("images/score-note-1.png", note(true, false, 0)));
    out.push_back(iconPicture("images/score-note-2.png", note(true, true, 0)));
    for (int flags = 0; flags <= 4; ++flags) {
        static const char* const files[] = {"images/score-note-4.png", "images/score-note-8.png",
                                            "images/score-note-16.png", "images/score-note-32.png",
                                            "images/score-note-64.png"};
        out.push_back(iconPicture(files[flags], note(false, true, flags)));
    }
    out.push_back(iconPicture("images/score-note-triplet.png", triplet()));
    out.push_back(iconPicture("images/score-note-dotted.png", dot()));
    out.push_back(iconPicture("images/score-shift-bb.png", flats(2)));
    out.push_back(iconPicture("images/score-shift-b.png", flats(1)));
    out.push_back(iconPicture("images/score-shift-off.png", natural()));
    out.push_back(iconPicture("images/score-shift-no.png", automatic()));
    out.push_back(iconPicture("images/score-shift-sharp.png", sharps(1)));
    out.push_back(iconPicture("images/score-shift-double-sharp.png", sharps(2)));
}

void appendScoreIconBarPictures(std::vector<NumberedPicture>& out)
{
    out.push_back({kScoreNoteCellPicture, kScoreIconCell, 4 * kScoreIconCell, [](int x, int y) { return cellFrame(x, y, false); }});
    out.push_back({kScoreShiftCellPicture, kScoreIconCell, 2 * kScoreIconCell, [](int x, int y) { return cellFrame(x, y, true); }});
}

} // namespace lumetra::skinart
