// The phaser editor's bitmaps; the positions follow the editor's control table.

#include "effects/framework/artwork/ArtworkCanvas.h"

using namespace zovart;

namespace {

// The size of the panel and the about picture. The editor's control rectangles are positions
// within these 301 by 198 pixels.
constexpr int kWidth = 301;
constexpr int kHeight = 198;
// Matches the editor's knob rectangles, for example 13 to 55.
constexpr int kKnob = 42;

const Rgb kPanelTop = rgb(28, 52, 70);
const Rgb kPanelBottom = rgb(10, 22, 34);
const Rgb kLabel = rgb(190, 228, 238);
const Rgb kEdgeLight = rgb(84, 124, 146);
const Rgb kEdgeDark = rgb(4, 10, 16);
const Rgb kFieldFill = rgb(8, 16, 24);

// Later calls paint over earlier ones, so the gradient and grain come first and the labels and
// lines last.
Canvas background()
{
    Canvas c(kWidth, kHeight);
    c.gradient(0, 0, kWidth, kHeight, kPanelTop, kPanelBottom);
    c.grain(0, 0, kWidth, kHeight, 3, 0x9A5E12);
    c.bevel(0, 0, kWidth, kHeight, kEdgeLight, kEdgeDark);
    // The about box opens from the name.
    c.text("Phaser", 15, 20, kLabel, 14, true);
    // The stereo bar and the modulation display under one bezel.
    c.bevel(10, 31, 213, 116, kEdgeDark, kEdgeLight);
    // Separates the stereo bar, which ends at 40, from the display, which starts at 43.
    c.line(11, 41, 211, 41, kEdgeDark);
    // The labels are centred on the controls below: the feedback knob runs from 13 to 55, so its
    // middle is 34. A control moved in the editor needs its label moved here too.
    c.text("FEEDBACK", 34, 134, kLabel, 7, true, Align::Centre);
    c.text("STEREO", 84, 134, kLabel, 7, true, Align::Centre);
    c.text("RATE", 124, 134, kLabel, 7, true, Align::Centre);
    c.text("SYNC", 152, 134, kLabel, 7, true, Align::Centre);
    c.text("MULTI", 184, 134, kLabel, 7, true, Align::Centre);
    // The output and mix faders right of a divider; the handle's centre runs from 62 to 183.
    c.line(222, 8, 222, 190, kEdgeDark);
    c.line(223, 8, 223, 190, kEdgeLight);
    c.text("OUTPUT", 246, 31, kLabel, 8, true, Align::Centre);
    c.text("MIX", 287, 31, kLabel, 8, true, Align::Centre);
    // The middles of the two faders, whose rectangles run from 242 to 254 and from 282 to 294.
    for (int x : {248, 288}) {
        sliderSlot(c, x, 54, 191, kEdgeDark, kEdgeLight);
        for (int i = 0; i <= 10; ++i) {
            // Eleven marks over the handle's travel, in whole pixels: 62 for i = 0, 122 for i = 5
            // and 183 for i = 10. Those three are drawn longer, 5 pixels to the left of the slot
            // against 3 for the others.
            const int y = 62 + (183 - 62) * i / 10;
            c.line(x - 12, y, x - (i % 5 == 0 ? 7 : 9), y, kLabel);
        }
    }
    return c;
}

Canvas aboutPicture()
{
    Canvas c(kWidth, kHeight);
    c.gradient(0, 0, kWidth, kHeight, rgb(6, 14, 24), rgb(30, 70, 96));
    c.bevel(0, 0, kWidth, kHeight, kEdgeLight, kEdgeDark);
    c.text("Phaser", kWidth / 2, 64, rgb(145, 227, 238), 28, true, Align::Centre);
    c.text("Valdren Digital Audio", kWidth / 2, 94, kLabel, 12, false, Align::Centre);
    c.text("a stereo phaser that follows the tempo", kWidth / 2, 124, kLabel, 10, false, Align::Centre);
    c.text("click to close", kWidth / 2, 150, rgb(120, 160, 176), 9, false, Align::Centre);
    return c;
}

// Behind both curves: a faint grid with the zero line at the bottom.
Canvas modulationDisplay()
{
    // The size of the display's rectangle in the editor, which also takes the width of its curves
    // from this bitmap.
    const int w = 201, h = 72;
    Canvas c(w, h, rgb(4, 12, 18));
    for (int x = 0; x < w; x += 20)
        c.line(x, 0, x, h - 1, rgb(16, 36, 46));
    // Counted from the bottom row up, so a line falls on the zero row: 71, 53, 35 and 17.
    for (int y = h - 1; y >= 0; y -= 18)
        c.line(0, y, w - 1, y, rgb(16, 36, 46));
    return c;
}

// The strip the stereo bar grows over from its middle.
Canvas stereoBar()
{
    // The size of the bar's rectangle in the editor. Column 99 is the exact middle, with 99
    // columns on each side.
    Canvas c(199, 8, rgb(6, 14, 20));
    c.line(99, 0, 99, 7, rgb(30, 60, 74));
    return c;
}

Canvas menuBackground()
{
    // Serves both the rate field and the note menu, which share one 31 by 12 rectangle.
    Canvas c = fieldBackground(31, 12, kFieldFill, kEdgeLight, kEdgeDark);
    // Three rows, each a pixel shorter at both ends, from 25 to 29 down to the single point 27,
    // make a small triangle pointing down.
    for (int i = 0; i < 3; ++i)   // it opens
        c.line(25 + i, 5 + i, 29 - i, 5 + i, kLabel);
    return c;
}

}  // namespace

// The numbers are the ones the editor asks for in its bitmap list, and the sizes must fit its
// control rectangles: 47 by 12 for the wide fields, 27 by 13 for the small ones and 11 by 11 for
// the switch.
void drawArtwork(ArtworkSet& set)
{
    KnobLook look;
    look.body = rgb(34, 58, 74);
    look.cap = rgb(58, 92, 112);
    look.lit = rgb(145, 227, 238);
    look.unlit = rgb(30, 50, 60);

    set.add(1000, aboutPicture());
    set.add(1001, background());
    set.add(1002, fieldBackground(47, 12, kFieldFill, kEdgeLight, kEdgeDark));
    set.add(1003, knobStrip(kKnob, 51, look));
    set.add(1005, menuBackground());
    set.add(1006, sliderHandle(12, 18, rgb(196, 214, 222), rgb(90, 110, 120)));
    set.add(1007, modulationDisplay());
    set.add(1008, fieldBackground(27, 13, kFieldFill, kEdgeLight, kEdgeDark));
    set.add(1009, switchStrip(11, 11, rgb(30, 50, 62), rgb(20, 30, 36), rgb(145, 227, 238)));
    set.add(1010, stereoBar());
}
