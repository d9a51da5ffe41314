// The twin-tap delay editor's bitmaps; the positions follow the editor's control table.

#include "effects/framework/artwork/ArtworkCanvas.h"

using namespace zovart;

namespace {

// The background and the about picture both have this size, so either fills the whole panel.
constexpr int kWidth = 317;
constexpr int kHeight = 198;
constexpr int kKnob = 42;

const Rgb kPanelTop = rgb(40, 44, 62);
const Rgb kPanelBottom = rgb(14, 16, 28);
const Rgb kLabel = rgb(200, 214, 236);
const Rgb kEdgeLight = rgb(100, 108, 140);
const Rgb kEdgeDark = rgb(6, 6, 12);
const Rgb kFieldFill = rgb(10, 12, 22);

// The multiplier knobs are drawn on the background; only their handle dot moves.
void smallKnob(Canvas& c, int l, int t)
{
    // Three nested discs, each drawn over the last: a dark rim of 22 pixels, a lighter ring and a
    // bright face.
    c.oval(l, t, l + 22, t + 22, rgb(10, 10, 16));
    c.oval(l + 1, t + 1, l + 21, t + 21, rgb(56, 62, 84));
    c.oval(l + 5, t + 5, l + 17, t + 17, rgb(72, 80, 106));
}

Canvas background()
{
    Canvas c(kWidth, kHeight);
    c.gradient(0, 0, kWidth, kHeight, kPanelTop, kPanelBottom);
    c.grain(0, 0, kWidth, kHeight, 3, 0x7D1A7E);
    c.bevel(0, 0, kWidth, kHeight, kEdgeLight, kEdgeDark);
    // The about box opens from the name.
    c.text("Twindelay", 13, 22, kLabel, 14, true);
    // Dark comes before light here, the reverse of the panel's own edge, so the frame looks
    // sunken. It spans 184 by 85 pixels, one more on every side than the tap display it surrounds.
    c.bevel(16, 30, 200, 115, kEdgeDark, kEdgeLight);
    c.text("MULTI 1", 247, 32, kLabel, 7, true, Align::Centre);
    c.text("MULTI 2", 247, 84, kLabel, 7, true, Align::Centre);
    smallKnob(c, 237, 50);
    smallKnob(c, 237, 103);
    c.text("FEEDBACK", 34, 134, kLabel, 8, true, Align::Centre);
    c.text("PAN 1", 84, 134, kLabel, 8, true, Align::Centre);
    c.text("PAN 2", 134, 134, kLabel, 8, true, Align::Centre);
    c.text("TIME 1", 190, 134, kLabel, 8, true, Align::Centre);
    c.text("TIME 2", 244, 134, kLabel, 8, true, Align::Centre);
    // The mix fader right of a divider; the handle's centre runs from 61 to 182.
    c.line(281, 8, 281, 190, kEdgeDark);
    // The light line right beside the dark one makes the divider look like a groove.
    c.line(282, 8, 282, 190, kEdgeLight);
    c.text("MIX", 302, 31, kLabel, 8, true, Align::Centre);
    sliderSlot(c, 303, 53, 190, kEdgeDark, kEdgeLight);
    for (int i = 0; i <= 10; ++i) {
        // Multiplying before dividing keeps the integer steps even: the marks fall at 61, 73, 85
        // and so on, with 121 in the middle and 182 at the end. Marks 0, 5 and 10 are longer.
        const int y = 61 + (182 - 61) * i / 10;
        c.line(289, y, i % 5 == 0 ? 294 : 292, y, kLabel);
    }
    return c;
}

Canvas aboutPicture()
{
    Canvas c(kWidth, kHeight);
    c.gradient(0, 0, kWidth, kHeight, rgb(8, 8, 20), rgb(44, 52, 92));
    c.bevel(0, 0, kWidth, kHeight, kEdgeLight, kEdgeDark);
    // The title has the colour of tap 1.
    c.text("Twindelay", kWidth / 2, 64, rgb(145, 227, 238), 28, true, Align::Centre);
    c.text("Valdren Digital Audio", kWidth / 2, 94, kLabel, 12, false, Align::Centre);
    c.text("two echoes with their own time and place", kWidth / 2, 124, kLabel, 10, false, Align::Centre);
    c.text("click to close", kWidth / 2, 150, rgb(130, 140, 176), 9, false, Align::Centre);
    return c;
}

// Behind the taps: a column per multiplier step and the line between the two echoes.
Canvas tapDisplay()
{
    const int w = 182, h = 83;
    Canvas c(w, h, rgb(6, 8, 16));
    // Eleven lines at 1, 19 up to 181 bound ten columns, one per multiplier. The line for a
    // multiplier lies two pixels right of tapX, in the middle of the tap's bar, so the spacing of
    // 18 must change in both places together.
    for (int x = 1; x < w; x += 18)
        c.line(x, 0, x, h - 1, rgb(20, 26, 44));
    // Row 41 is the middle of 83 rows, where a drag's choice between the echoes also changes over.
    c.line(0, 41, w - 1, 41, rgb(34, 40, 64));
    return c;
}

Canvas handleDot()
{
    Canvas c(5, 5);
    c.oval(0, 0, 5, 5, rgb(145, 227, 238));
    return c;
}

Canvas menuBackground()
{
    Canvas c = fieldBackground(36, 12, kFieldFill, kEdgeLight, kEdgeDark);
    // Three shrinking lines, from 30 to 34, 31 to 33 and 32 alone, form a small triangle pointing
    // down.
    for (int i = 0; i < 3; ++i)   // it opens
        c.line(30 + i, 5 + i, 34 - i, 5 + i, kLabel);
    return c;
}

}  // namespace

void drawArtwork(ArtworkSet& set)
{
    KnobLook time;
    time.body = rgb(44, 48, 70);
    time.cap = rgb(70, 76, 104);
    time.lit = rgb(145, 227, 238);
    time.unlit = rgb(34, 40, 58);
    // The pan look copies the time look and replaces only the lit colour. Time knobs light up in
    // the colour of tap 1 and pan knobs in that of tap 2, so a change to the display colours needs
    // one here too.
    KnobLook pan = time;
    pan.lit = rgb(56, 127, 177);

    // Each picture is registered under its number, so renumbering one changes what a user of that
    // number receives.
    set.add(1000, aboutPicture());
    set.add(1001, background());
    set.add(1002, fieldBackground(47, 12, kFieldFill, kEdgeLight, kEdgeDark));
    set.add(1003, sliderHandle(12, 18, rgb(200, 206, 224), rgb(96, 100, 120)));
    set.add(1004, knobStrip(kKnob, 51, time));
    set.add(1005, handleDot());
    set.add(1006, knobStrip(kKnob, 41, pan));
    set.add(1007, menuBackground());
    set.add(1008, fieldBackground(27, 13, kFieldFill, kEdgeLight, kEdgeDark));
    set.add(1009, tapDisplay());
    set.add(1010, switchStrip(11, 11, rgb(36, 40, 60), rgb(22, 24, 36), rgb(145, 227, 238)));
}
