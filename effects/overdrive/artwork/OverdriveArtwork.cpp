// The overdrive editor's bitmaps; the positions follow the editor's control table.

#include "effects/framework/artwork/ArtworkCanvas.h"

using namespace zovart;

namespace {

// The background and the about picture share this size.
constexpr int kWidth = 296;
constexpr int kHeight = 200;
constexpr int kKnob = 42;
constexpr int kHandleWidth = 12;
constexpr int kHandleHeight = 20;

const Rgb kPanelTop = rgb(92, 44, 24);
const Rgb kPanelBottom = rgb(46, 20, 12);
const Rgb kLabel = rgb(240, 214, 170);
const Rgb kEdgeLight = rgb(150, 90, 60);
const Rgb kEdgeDark = rgb(20, 8, 4);
const Rgb kFieldFill = rgb(24, 14, 10);

// Painted from back to front: the grain goes over the gradient, and the bevel comes last so that
// its edges stay clean.
void panel(Canvas& c)
{
    c.gradient(0, 0, kWidth, kHeight, kPanelTop, kPanelBottom);
    c.grain(0, 0, kWidth, kHeight, 3, 0x0D5EED);
    c.bevel(0, 0, kWidth, kHeight, kEdgeLight, kEdgeDark);
}

Canvas background()
{
    Canvas c(kWidth, kHeight);
    // The panel fills the whole canvas, so it has to come before the lettering and lines.
    panel(c);
    c.text("Overdrive", 12, 20, kLabel, 14, true);
    // The drive display's bezel and the two sections.
    c.bevel(10, 29, 207, 107, kEdgeDark, kEdgeLight);
    // A dark line with a light one beside it reads as a groove between the knob side and the
    // sliders.
    c.line(215, 8, 215, 192, kEdgeDark);
    c.line(216, 8, 216, 192, kEdgeLight);
    c.text("SPEAKER", 29, 121, kLabel, 9, true);
    c.text("STYLE", 110, 121, kLabel, 9, true, Align::Right);
    const char* knobs[] = {"BASS", "MID", "TREBLE", "DRIVE"};
    // The labels are centred 50 pixels apart, at x = 34, 84, 134 and 184.
    for (int i = 0; i < 4; ++i)
        c.text(knobs[i], 34 + 50 * i, 139, kLabel, 9, true, Align::Centre);
    c.text("IN", 239, 33, kLabel, 9, true, Align::Centre);
    c.text("OUT", 279, 33, kLabel, 9, true, Align::Centre);
    // Slider slots with a scale beside them: the handle's centre travels from 63 to 184.
    for (int x : {240, 280}) {
        sliderSlot(c, x, 55, 192, kEdgeDark, kEdgeLight);
        // Eleven marks cover both ends of the travel. Multiplying before the integer division
        // keeps the spacing even: i = 5 gives 63 + 605 / 10 = 123.
        for (int i = 0; i <= 10; ++i) {
            const int y = 63 + (184 - 63) * i / 10;
            // Marks 0, 5 and 10 are longer, ending at x + 12 instead of x + 9.
            c.line(x + 7, y, x + (i % 5 == 0 ? 12 : 9), y, kLabel);
        }
    }
    return c;
}

Canvas aboutPicture()
{
    Canvas c(kWidth, kHeight);
    c.gradient(0, 0, kWidth, kHeight, rgb(30, 14, 8), rgb(96, 40, 16));
    c.bevel(0, 0, kWidth, kHeight, kEdgeLight, kEdgeDark);
    c.text("Overdrive", kWidth / 2, 70, rgb(255, 200, 120), 28, true, Align::Centre);
    c.text("Valdren Digital Audio", kWidth / 2, 100, kLabel, 12, false, Align::Centre);
    c.text("six voicings of a warm valve stage", kWidth / 2, 130, kLabel, 10, false, Align::Centre);
    c.text("click to close", kWidth / 2, 160, rgb(180, 150, 120), 9, false, Align::Centre);
    return c;
}

Canvas driveDisplay()
{
    Canvas c(195, 76, rgb(16, 22, 18));
    // Grid columns fall every 15 pixels, from 0 to 180.
    for (int x = 0; x < 195; x += 15)
        c.line(x, 0, x, 75, rgb(30, 44, 34));
    // Grid rows fall at 0, 19, 38 and 57.
    for (int y = 0; y < 76; y += 19)
        c.line(0, y, 194, y, rgb(30, 44, 34));
    // The brighter centre line covers the grid row at 38, half the height of 76, so it must be
    // drawn after the grid.
    c.line(0, 38, 194, 38, rgb(44, 64, 50));
    return c;
}

Canvas menuBackground()
{
    // The arrow drawn on this field narrows to a point: x from 69 to 73 on row 5, 70 to 72 on row
    // 6, and 71 alone on row 7.
    Canvas c = fieldBackground(76, 12, kFieldFill, kEdgeLight, kEdgeDark);
    // A small arrow at the right end says it opens.
    for (int i = 0; i < 3; ++i)
        c.line(69 + i, 5 + i, 73 - i, 5 + i, kLabel);
    return c;
}

}  // namespace

void drawArtwork(ArtworkSet& set)
{
    KnobLook tone;
    tone.lit = rgb(255, 176, 64);
    // A copy, so the drive knob keeps whatever tone holds at this point; only the colours set
    // below differ.
    KnobLook drive = tone;
    drive.body = rgb(120, 24, 16);
    drive.cap = rgb(160, 40, 28);
    drive.lit = rgb(255, 90, 40);

    set.add(1000, background());
    set.add(1001, aboutPicture());
    set.add(1002, sliderHandle(kHandleWidth, kHandleHeight, rgb(200, 190, 176), rgb(120, 110, 100)));
    set.add(1003, switchStrip(16, 16, rgb(70, 40, 28), rgb(40, 30, 26), rgb(255, 120, 40)));
    set.add(1004, switchStrip(16, 16, rgb(70, 40, 28), rgb(160, 140, 120), rgb(255, 220, 160)));
    // 0 to 100 % in 2 % steps is 50 steps, and the starting position makes 51 frames. A change to
    // the parameter's range or to this step needs a new count.
    set.add(1005, knobStrip(kKnob, 51, drive));    // drive in 2 % steps
    // -15 to 15 dB is 30 steps of 1 dB, hence 31 frames, with 0 dB on the middle one.
    set.add(1006, knobStrip(kKnob, 31, tone));     // tone in 1 dB steps
    set.add(1007, fieldBackground(47, 12, kFieldFill, kEdgeLight, kEdgeDark));
    set.add(1008, fieldBackground(32, 12, kFieldFill, kEdgeLight, kEdgeDark));
    set.add(1009, menuBackground());
    set.add(1010, driveDisplay());
}
