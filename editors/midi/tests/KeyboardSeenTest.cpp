// Both keyboards as a window shows them in test-font mode, against a map the test paints from
// the key rectangles: each key alone at its rectangle in the order the strip walks them (the
// white keys with their separators and labels, the black keys with their inner line and a
// pressed key's one-pixel border), the framed keyboard's 3D frame and pen line around it.
#include "editors/midi/PKeyboardView.h"
#include "editors/midi/tests/KeyboardScene.h"
#include "midi/setup/PMidiNoteNames.h"
#include "mixer/ui/tests/WindowContent.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Paints the expected picture from the live keyboards: key state, colours and rectangles come from
// their getters, separators and drawing order from paint(). It reads the scene on each draw, so
// the scene's keyboards must outlive it.
class KeyboardRule : public UView {
public:
    KeyboardRule(const URect& frame, const KeyboardScene& scene) : UView(frame, nullptr), scene_(scene) {}
    void draw(const URect&) override
    {
        UDrawPort port(this);
        paint(port, *scene_.vertical);
        paint(port, *scene_.horizontal);
        paint(port, *scene_.grey);
    }

private:
    void line(UDrawPort& port, int32_t color, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        port.setPenColor(color);
        port.moveTo(UPoint(origin_.x + x1, origin_.y + y1));
        port.lineTo(UPoint(origin_.x + x2, origin_.y + y2));
    }
    void fill(UDrawPort& port, int32_t color, URect r)
    {
        r.offset(origin_.x, origin_.y);
        port.setBrushColor(color);
        port.fillRect(r);
    }
    // The octave is note / 12 - 2, so note 36 reads 1 and note 0 reads -2. Callers pass multiples
    // of 12 only, which lets the name of note 0 serve for all.
    void label(UDrawPort& port, int32_t note, URect r)
    {
        const std::string text = std::string(getNoteName(0)) + std::to_string(note / 12 - 2);
        UFont font = controlScheme(*this).getFont(2);
        font.color = UColor(UColor::kBlack);
        port.setFont(font);
        r.offset(origin_.x - 2, origin_.y);
        port.drawTextInRect(text.c_str(), r, 2, 0);
    }
    void paint(UDrawPort& port, const PKeyboardView& keys)
    {
        const URect frame = keys.getFrame(), bounds = keys.getBounds();
        origin_ = UPoint(frame.left + bounds.left, frame.top + bounds.top);
        const int32_t W = keys.getWidth(), H = keys.getHeight();
        const double k = keys.keySize;
        // The frame lies outside the strip, so it is drawn before the clip narrows to W by H.
        if (keys.getOptions() & PKeyboardView::kFramed) {
            URect around = frame;
            draw3DFrame(&controlScheme(*this), &port, around, false);
            around.inset(1);
            port.setPen(controlScheme(*this).getPen(6));
            port.frameRect(around);
        }
        port.setClipRect(URect(origin_.x, origin_.y, origin_.x + W, origin_.y + H));
        fill(port, keys.getWhiteKeyColor(), URect(0, 0, W, H));
        const bool across = keys.isHorizontal();
        if (across)
            line(port, UColor::kBlack, 0, 0, 0, H - 1);
        else
            line(port, UColor::kBlack, 0, H, W - 1, H);
        for (int32_t note = keys.baseNote; note < 128; ++note) {
            URect r;
            keys.getKeyRect(note, r);
            // Start of the key along the strip, in white keys from the C of the base note's
            // octave. With base 60 and k 12, note 65 gives 12 * (3 + 0) = 36 and note 77 gives 12
            // * (3 + 7) = 120.
            const double p = k * (PKeyboardView::whiteIndex(note) + 7 * (note / 12 - keys.baseNote / 12));
            // With W 250 and k 12 the walk ends at note 96, where p is 12 * 21 = 252. Vertical
            // strips run on to note 127, and the clip cuts keys past the top.
            if (across && p >= W)
                break;
            const bool pressed = keys.isKeyPressed(note);
            if (PKeyboardView::keyKind(note) == PKeyboardView::kWhite) {
                if (across) {
                    fill(port, pressed ? keys.getPressedColor() : keys.getKeyColor(note), r);
                    // Runs the full height, so it must precede the next black key: D's separator
                    // at x 24 is partly covered by D#, whose rectangle spans x 22 to 29.
                    line(port, UColor::kBlack, int32_t(p + k), 0, int32_t(p + k), H - 1);
                } else {
                    // Rows count up from the bottom: D at note 2 with k 12 and H 180 has p 12, so
                    // its separator falls on row 181 - 12 - 12 = 157.
                    const int32_t top = int32_t(H + 1 - p - k);
                    line(port, UColor::kBlack, 0, top, W - 1, top);
                    if (keys.getWhiteKeyColor() != UColor::kWhite)
                        line(port, UColor::kWhite, 0, top + 1, W - 1, top + 1);
                    // An unpressed key keeps the ground fill. The pressed fill precedes the label,
                    // or it would hide the text on a pressed C such as note 0 of the grey strip.
                    if (pressed)
                        fill(port, keys.getPressedColor(), r);
                    if (note % 12 == 0)
                        label(port, note, r);
                }
                continue;
            }
            fill(port, keys.getKeyColor(note), r);
            const int32_t x = across ? r.left + 1 : r.right - 2;
            line(port, UColor::kWhite, x, r.top + 1, x, r.bottom - 1);
            // The one-pixel inset leaves the key's own colour as border: F#1 at (0, 198, 30, 205)
            // is filled over (1, 199, 29, 204). It comes after the white line at x 28, which it
            // has to cover.
            if (pressed)
                fill(port, keys.getPressedColor(), URect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1));
        }
        // Widens the clip again, or the next keyboard's frame, drawn before its own clip is set,
        // would be cut to this strip.
        port.setClipRect(URect(0, 0, getWidth(), getHeight()));
    }

    const KeyboardScene& scene_;
    UPoint origin_;
};

class KeyboardSeen : public WindowTest {};

TEST_F(KeyboardSeen, BothKeyboardsShowTheirKeysWhereTheRulesPutThem)
{
    ASSERT_TRUE(raster::testFontMode());
    KeyboardScene scene;
    const URect frame = kKeyboardWindowFrame;
    UDocWindow* seen = open<UDocWindow>(frame, "keys");
    scene.show(seen);
    UDocWindow* rule = open<UDocWindow>(frame, "rule");
    rule->addChild(new KeyboardRule(URect(0, 0, frame.getWidth(), frame.getHeight()), scene));
    seen->invalidateAll();
    rule->invalidateAll();
    run();
    const raster::PixelMap shown = windowContent(host, seen);
    const raster::PixelMap expected = windowContent(host, rule);
    // Takes strip coordinates; border is the distance from frame to strip. On the vertical
    // keyboard (40, 217) becomes window pixel (51, 228).
    const auto pixel = [&](const URect& keyboard, int32_t border, int32_t x, int32_t y) {
        return shown.color(keyboard.left + border + x, keyboard.top + border + y).packed();
    };
    // The rule gets its rectangles and colours from the keyboards, so an error there would show in
    // both maps. The pixels below are fixed by number to catch that.
    const uint32_t pressed = UColor::getNamedRGB(4), black = UColor::getNamedRGB(0);
    // Vertical, H 240, cross 30: E1 (w 2, q 221) pressed over (31, 214, 50, 220); F#1 (kind 1,
    // w 4, q 201) over (0, 198, 30, 205) keeps a border of its own colour.
    EXPECT_EQ(pixel(kVerticalKeyboardFrame, 1, 40, 217), pressed);
    EXPECT_EQ(pixel(kVerticalKeyboardFrame, 1, 0, 200), black);
    EXPECT_EQ(pixel(kVerticalKeyboardFrame, 1, 5, 201), pressed);
    EXPECT_EQ(pixel(kVerticalKeyboardFrame, 1, 40, 227), UColor::getNamedRGB(1)); // D1 unpressed
    // Horizontal, k 12, H 50: F (w 3, p 36) painted over (38, 31, 47, 50); D# (kind 3, p 24)
    // pressed inside (22, 0, 29, 30).
    EXPECT_EQ(pixel(kHorizontalKeyboardFrame, 2, 42, 40), UColor::getNamedRGB(13));
    EXPECT_EQ(pixel(kHorizontalKeyboardFrame, 2, 25, 15), pressed);
    EXPECT_EQ(pixel(kHorizontalKeyboardFrame, 2, 22, 15), black);
    // Grey keys, k 12, H 180: the separator above C-2 at trunc(181 - 12) = 169, white below it.
    EXPECT_EQ(pixel(kGreyKeyboardFrame, 1, 40, 169), black);
    EXPECT_EQ(pixel(kGreyKeyboardFrame, 1, 40, 170), UColor::getNamedRGB(1));
    EXPECT_EQ(pixel(kGreyKeyboardFrame, 1, 40, 166), UColor::getNamedRGB(8));
    expectGolden(shown, expected, "keyboard-rule", 0);

    seen->close();
    rule->close();
    run();
}

}} // namespace
} // namespace lumetra::testing
