// The transport panel's pictures: the backgrounds of its sections and compact layouts, the
// six transport buttons, the small lamp switches, the close box and the two activity
// meters. A button strip holds four frames one below the other (off, off pressed, on, on
// pressed), as every switch of the skin reads them.
#include "ui/skin/tools/DefaultSkinArt.h"

#include <cmath>
#include <cstdlib>

namespace lumetra::skinart {

namespace {

constexpr uint32_t opaque(int r, int g, int b)
{
    return 0xFF000000u | uint32_t(r & 0xFF) << 16 | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF);
}

// The panel's slate: lighter at the top, a light rim above and a dark one below, and a
// groove at the left edge that parts one section from the one before.
uint32_t section(int x, int y, int h, bool groove)
{
    if (y == 0)
        return opaque(104, 112, 128);
    if (y == h - 1)
        return opaque(22, 24, 30);
    if (groove && x == 0)
        return opaque(24, 26, 32);
    if (groove && x == 1)
        return opaque(92, 100, 114);
    const int shade = 18 - 30 * y / h;
    return opaque(60 + shade, 66 + shade, 78 + shade);
}

// A recessed well (the displays' frame): dark inside, shaded above and lit below.
uint32_t well(int x, int y, int left, int top, int width, int height, uint32_t outside)
{
    const int right = left + width - 1, bottom = top + height - 1;
    if (x < left || x > right || y < top || y > bottom)
        return outside;
    if (y == top || x == left)
        return opaque(18, 20, 24);
    if (y == bottom || x == right)
        return opaque(120, 128, 140);
    return opaque(14, 20, 22);
}

// The end pieces: the left one plain, the right one with the close box's seat.
uint32_t backLeft(int x, int y)
{
    if (x == kTransportBackLeftWidth - 1)
        return opaque(24, 26, 32);
    return section(x + 2, y, kTransportPanelHeight, false);
}

uint32_t backRight(int x, int y) { return section(x, y, kTransportPanelHeight, true); }

uint32_t plainSection(int x, int y) { return section(x, y, kTransportPanelHeight, true); }

// The main section: the position display's well over the buttons' row.
uint32_t mainSection(int x, int y)
{
    return well(x, y, 6, 4, 164, 36, section(x, y, kTransportPanelHeight, true));
}

uint32_t buttonsOnly(int x, int y) { return section(x, y, kTransportButtonsHeight, false); }

uint32_t displayOnly(int x, int y)
{
    return well(x, y, 4, 3, 156, 38, section(x, y, kTransportDisplayHeight, false));
}

// --- Buttons ------------------------------------------------------------------------------

enum class Glyph { kRewind, kForward, kStop, kPlay, kRecord, kCycle };

// Whether the point of a button's face (w x h, centre cx, cy) is inked by the glyph.
bool inked(Glyph glyph, int x, int y, int w, int h)
{
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    const double dx = x - cx, dy = y - cy;
    // A triangle pointing right whose tip lies at `tip`, 10 wide and 12 high.
    auto right = [&](double tip) { return dx <= tip && dx >= tip - 7 && std::fabs(dy) <= (tip - dx) * 0.75; };
    auto left = [&](double tip) { return dx >= tip && dx <= tip + 7 && std::fabs(dy) <= (dx - tip) * 0.75; };
    switch (glyph) {
    case Glyph::kPlay: return right(4.5);
    case Glyph::kForward: return right(1.0) || right(7.5);
    case Glyph::kRewind: return left(-1.0) || left(-7.5);
    case Glyph::kStop: return std::fabs(dx) <= 4.5 && std::fabs(dy) <= 4.5;
    case Glyph::kRecord: return dx * dx + dy * dy <= 5.5 * 5.5;
    case Glyph::kCycle: {
        // A loop: a ring with a gap at the upper right and an arrow head in it.
        const double d = std::sqrt(dx * dx + dy * dy);
        const bool ring = d >= 3.6 && d <= 6.0 && !(dx > 0 && dy < 0 && dx > -dy * 0.2 && dx < 5.0 && dy > -7.0);
        const bool head = dy <= -1.0 && dy >= -7.0 && dx >= 0.5 && dx <= 7.0 - std::fabs(dy + 4.0) * 0.2 &&
                          std::fabs(dx - 3.0) <= 3.0 - std::fabs(dy + 4.0);
        return ring || head;
    }
    }
    return false;
}

// Four frames of a transport button: a bevelled face, grey when off and lit in its own
// colour when on; the glyph dark when off and white when on; pressed looks sunk.
uint32_t transportButton(int x, int y, Glyph glyph, uint32_t lit)
{
    const int w = kTransportButtonWidth, h = kTransportButtonHeight;
    const int frame = y / h, fy = y % h;
    const bool on = frame >= 2, pressed = frame % 2 == 1;
    const bool corner = (x == 0 || x == w - 1) && (fy == 0 || fy == h - 1);
    if (corner)
        return opaque(40, 44, 52);
    if (x == 0 || fy == 0 || x == w - 1 || fy == h - 1)
        return opaque(18, 20, 24);
    const bool topLeft = x == 1 || fy == 1, bottomRight = x == w - 2 || fy == h - 2;
    if (topLeft || bottomRight)
        return topLeft != pressed ? opaque(150, 156, 168) : opaque(36, 40, 46);
    const int r = int(lit >> 16 & 0xFF), g = int(lit >> 8 & 0xFF), b = int(lit & 0xFF);
    const int shade = 8 - 16 * fy / h - (pressed ? 16 : 0);
    if (inked(glyph, x, fy, w, h)) {
        if (on)
            return opaque(250, 250, 250);
        // The record glyph keeps its red when off, as a record button does.
        return glyph == Glyph::kRecord ? opaque(176, 40, 36) : opaque(26, 28, 32);
    }
    if (on)
        return opaque(r + shade, g + shade, b + shade);
    return opaque(112 + shade, 118 + shade, 128 + shade);
}

// The small lamp switch: a dark lens off, a bright amber lens on (four frames).
uint32_t lamp(int x, int y)
{
    const int w = kTransportLampWidth, h = kTransportLampHeight;
    const int frame = y / h, fy = y % h;
    const bool on = frame >= 2, pressed = frame % 2 == 1;
    if (x == 0 || fy == 0 || x == w - 1 || fy == h - 1)
        return opaque(18, 20, 24);
    const int shade = pressed ? -20 : 0;
    if (on)
        return fy <= 2 ? opaque(255, 236 + shade / 2, 150 + shade) : opaque(244 + shade, 184 + shade, 44);
    return fy <= 2 ? opaque(92 + shade, 88 + shade, 72 + shade) : opaque(66 + shade, 62 + shade, 52 + shade);
}

// The close box: an x on a small dark face (four frames; pressed and on sink).
uint32_t closeBox(int x, int y)
{
    const int s = kTransportCloseSide;
    const int frame = y / s, fy = y % s;
    const bool sunk = frame != 0;
    if (x == 0 || fy == 0 || x == s - 1 || fy == s - 1)
        return opaque(18, 20, 24);
    if ((x == fy || x == s - 1 - fy) && x >= 2 && x <= s - 3)
        return sunk ? opaque(200, 200, 200) : opaque(236, 236, 236);
    return sunk ? opaque(48, 52, 60) : opaque(84, 90, 102);
}

// The activity meters: green segments, lit or dark, two rows a segment with a gap row.
uint32_t meter(int x, int y, bool lit)
{
    const int w = kTransportMeterWidth, h = kTransportMeterHeight;
    if (x == 0 || x == w - 1 || y == 0 || y == h - 1 || y % 3 == 0)
        return opaque(14, 16, 18);
    // Amber at the top fifth, green below.
    const bool top = y < h / 5;
    if (lit)
        return top ? opaque(250, 190, 40) : opaque(80, 230, 96);
    return top ? opaque(70, 56, 24) : opaque(28, 62, 34);
}

} // namespace

void appendTransportPanelPictures(std::vector<Picture>& out)
{
    constexpr int h = kTransportPanelHeight;
    constexpr int bw = kTransportButtonWidth, bh = kTransportButtonHeight * 4;
    struct Button {
        const char* file;
        Glyph glyph;
        uint32_t lit;
    };
    static constexpr Button kButtons[] = {
        {"images/transport-rewind.png", Glyph::kRewind, 0xD8A030},
        {"images/transport-forward.png", Glyph::kForward, 0xD8A030},
        {"images/transport-cycle.png", Glyph::kCycle, 0x3C78D8},
        {"images/transport-stop.png", Glyph::kStop, 0x8C96A8},
        {"images/transport-play.png", Glyph::kPlay, 0x30B048},
        {"images/transport-record.png", Glyph::kRecord, 0xD03028},
    };
    out.push_back({"images/transport-back-left.png", kTransportBackLeftWidth, h, backLeft});
    out.push_back({"images/transport-back-right.png", kTransportBackRightWidth, h, backRight});
    out.push_back({"images/transport-record-mode.png", kTransportRecordModeWidth, h, plainSection});
    out.push_back({"images/transport-locators.png", kTransportLocatorsWidth, h, plainSection});
    out.push_back({"images/transport-rolls.png", kTransportRollsWidth, h, plainSection});
    out.push_back({"images/transport-main.png", kTransportMainWidth, h, mainSection});
    out.push_back({"images/transport-master.png", kTransportMasterWidth, h, plainSection});
    out.push_back({"images/transport-activity.png", kTransportActivityWidth, h, plainSection});
    out.push_back({"images/transport-buttons-only.png", kTransportButtonsWidth, kTransportButtonsHeight, buttonsOnly});
    out.push_back({"images/transport-display-only.png", kTransportDisplayWidth, kTransportDisplayHeight, displayOnly});
    for (const Button& button : kButtons) {
        const Glyph glyph = button.glyph;
        const uint32_t lit = button.lit;
        out.push_back({button.file, bw, bh, [glyph, lit](int x, int y) { return transportButton(x, y, glyph, lit); }});
    }
    out.push_back({"images/transport-lamp.png", kTransportLampWidth, kTransportLampHeight * 4, lamp});
    out.push_back({"images/transport-close.png", kTransportCloseSide, kTransportCloseSide * 4, closeBox});
    out.push_back({"images/transport-meter-lit.png", kTransportMeterWidth, kTransportMeterHeight,
                   [](int x, int y) { return meter(x, y, true); }});
    out.push_back({"images/transport-meter-dark.png", kTransportMeterWidth, kTransportMeterHeight,
                   [](int x, int y) { return meter(x, y, false); }});
}

} // namespace lumetra::skinart
