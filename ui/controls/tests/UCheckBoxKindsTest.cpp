// The four pictures of a two-state box (theme check box, theme radio button, scheme box,
// bitmap frames) behind one base: which states show "on", click and Space toggling, radio
// mode, sizing, the bitmap frames and the scheme cross as the window shows them, the label
// and the focus outline. Driven by scripted mouse input on the headless window server.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/object/FClassRegistry.h"
#include "platform/raster/Fonts.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UBitmapControls.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/tests/GestureTestSupport.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

enum Kind { kThemeCheck, kThemeRadio, kScheme, kBitmap };
const char* const kKindNames[] = {"theme check box", "theme radio button", "scheme box", "bitmap box"};
constexpr Kind kKinds[] = {kThemeCheck, kThemeRadio, kScheme, kBitmap};

// Distinct for every frame and row, exact in every pixel format the window uses.
uint32_t frameColor(int32_t frame, int32_t row)
{
    return (uint32_t(0x20 + 0x20 * frame) << 16) | (uint32_t(0x10 * row) << 8) | 0x40;
}

uint32_t pack(const UColor& c) { return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8); }

// Six frames of frameHeight rows, 12 wide: frame f, row r has colour 0x10_f0_r0 + (f, r),
// so a pixel tells which frame and which row of it shows. Any rows below the six frames
// are white.
UBitmap* sixFrames(int32_t frameHeight, int32_t extraRows = 0)
{
    auto* bitmap = new UBitmap(UPoint(12, 6 * frameHeight + extraRows));
    bitmap->fillColor(UColor(uint32_t(0xFFFFFF)));
    raster::PixelMap& pixels = *bitmap->getPixels();
    for (int32_t y = 0; y < 6 * frameHeight; ++y)
        for (int32_t x = 0; x < 12; ++x)
            pixels.setColor(x, y, raster::Rgb::fromPacked(frameColor(y / frameHeight, y % frameHeight)));
    return bitmap;
}

class CheckBoxKinds : public GestureTest {
protected:
    ~CheckBoxKinds() override
    {
        if (face_)
            face_->release();
    }
    static uint32_t frameColorOf(int32_t frame, int32_t row) { return frameColor(frame, row); }
    UCheckBoxBase* make(Kind kind, const URect& frame, UValue* value, const char* name)
    {
        switch (kind) {
        case kThemeCheck: return new UCustomCheckBox(frame, value, name);
        case kThemeRadio: return new UCustomRadioButton(frame, value, name);
        case kScheme: return new USchemeCheckBox(frame, value, name);
        case kBitmap:
            if (!face_)
                face_ = sixFrames(10);
            return new UBitmapCheckBox(frame, value, name, face_);
        }
        return nullptr;
    }
    UBitmap* face_ = nullptr;
};

TEST_F(CheckBoxKinds, OnFollowsTheKindAndAClickSwapsMinimumAndMaximum)
{
    struct Row {
        int32_t min, max, initial;
        bool themeOn, otherOn;
        int32_t afterClick;
    };
    // 50 in 0..100 differs from the minimum and from 0; 1 in 1..2 is the minimum but not 0.
    const Row rows[] = {{0, 100, 50, true, true, 0}, {1, 2, 1, true, false, 2}, {0, 1, 0, false, false, 1},
                        {-5, 5, 0, false, true, -5}};
    for (const Row& row : rows) {
        for (Kind kind : kKinds) {
            SCOPED_TRACE(std::string(kKindNames[kind]) + " " + std::to_string(row.initial) + " in " +
                         std::to_string(row.min) + ".." + std::to_string(row.max));
            TimedValue value(row.min, row.max);
            value.setValue(row.initial);
            UCheckBoxBase* box = place(make(kind, URect(20, 20, 200, 40), &value, "Box"));
            const bool theme = kind == kThemeCheck || kind == kThemeRadio;
            EXPECT_EQ(box->isOn(), theme ? row.themeOn : row.otherOn);
            click(box, 5, 10);
            EXPECT_EQ(value.getValue(), row.afterClick);
            EXPECT_EQ(value.journal, (std::vector<std::string>{"change " + std::to_string(row.afterClick)}));
            EXPECT_FALSE(box->isPressed());
            window->removeChild(box);
            box->release();
        }
    }
}

TEST_F(CheckBoxKinds, OnlyALetGoInsideCountsAndRadioModeOnlySwitchesOn)
{
    for (Kind kind : kKinds) {
        SCOPED_TRACE(kKindNames[kind]);
        TimedValue value(0, 1);
        UCheckBoxBase* box = place(make(kind, URect(20, 20, 200, 40), &value, "Box"));
        // Out and released outside: nothing, and the box shows released.
        host.hold(100).press(global(box, 5, 5)).hold(40).moveTo(global(box, 5, 60)).hold(40).release();
        take(box, 5, 5);
        EXPECT_TRUE(value.journal.empty());
        EXPECT_FALSE(box->isPressed());
        // Out and back in before the release: a click.
        host.hold(100).press(global(box, 5, 5)).hold(40).moveTo(global(box, 250, 5)).hold(40);
        host.moveTo(global(box, 8, 8)).hold(40).release();
        take(box, 5, 5);
        EXPECT_EQ(value.getValue(), 1);
        // Radio mode: on stays on by click and Space; off turns on.
        box->setRadioMode(true);
        value.clear();
        click(box, 5, 5);
        EXPECT_TRUE(box->onKeyDown(UKeyCode(' ', UKeyCode::kSpace, 0)));
        EXPECT_TRUE(value.journal.empty());
        value.setValue(0);
        EXPECT_TRUE(box->onKeyDown(UKeyCode(' ', UKeyCode::kSpace, 0)));
        EXPECT_EQ(value.getValue(), 1);
        value.setValue(0);
        click(box, 5, 5);
        EXPECT_EQ(value.getValue(), 1);
        window->removeChild(box);
        box->release();
    }
}

TEST_F(CheckBoxKinds, SpaceTogglesAndOtherKeysPassOn)
{
    for (Kind kind : kKinds) {
        SCOPED_TRACE(kKindNames[kind]);
        TimedValue value(3, 7);
        UCheckBoxBase* box = place(make(kind, URect(20, 20, 120, 40), &value, "K"));
        EXPECT_TRUE(box->onKeyDown(UKeyCode(' ', UKeyCode::kSpace, 0)));
        EXPECT_EQ(value.getValue(), 7);
        EXPECT_TRUE(box->onKeyDown(UKeyCode(' ', UKeyCode::kSpace, 0)));
        EXPECT_EQ(value.getValue(), 3);
        // The space character with another virtual key, and a letter, are not Space.
        EXPECT_FALSE(box->onKeyDown(UKeyCode(' ', 0, 0)));
        EXPECT_FALSE(box->onKeyDown(UKeyCode('a', 0, 0)));
        value.setEnabled(false);
        EXPECT_TRUE(box->onKeyDown(UKeyCode(' ', UKeyCode::kSpace, 0)));
        click(box, 5, 5); // a disabled box swallows the click
        EXPECT_EQ(value.journal, (std::vector<std::string>{"change 7", "change 3"}));
        window->removeChild(box);
        box->release();
    }
}

TEST_F(CheckBoxKinds, TheyFitBoxAndLabelAndWantFocusOnlyWhenBuilt)
{
    const int32_t boxWidths[] = {14, 14, 13, 12};
    const int32_t text = measureTextWidth(currentControlScheme().getFont(SchemeFont::kLabelFont), "Label");
    ASSERT_GT(text, 0);
    for (Kind kind : kKinds) {
        SCOPED_TRACE(kKindNames[kind]);
        for (const char* name : {static_cast<const char*>(nullptr), "", "Label"}) {
            UCheckBoxBase* box = make(kind, URect(5, 5, 300, 25), nullptr, name);
            EXPECT_EQ(box->getBoxWidth(), boxWidths[kind]);
            EXPECT_TRUE(box->wantsFocus());
            box->sizeToChildren(40, 40); // the offsets do not count
            const int32_t expected = boxWidths[kind] + 1 + (name && *name ? text + 5 : 0);
            EXPECT_EQ(box->getFrame(), URect(5, 5, 5 + expected, 25)) << (name ? name : "null");
            box->release();
        }
    }
    // Made by class name: not wanting the focus until told.
    for (const char* name : {"UCheckBoxBase", "UCustomCheckBox", "UCustomRadioButton"}) {
        CmObject* made = FClassRegistry::getRegistry().createObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_FALSE(static_cast<UView*>(made)->wantsFocus()) << name;
        EXPECT_FALSE(static_cast<UCheckBoxBase*>(made)->isRadioMode()) << name;
        made->release();
    }
    // A bitmap radio button is in radio mode and sized when made; without a bitmap its box
    // is 0 wide.
    UBitmapRadioButton radio(URect(0, 0, 300, 20), nullptr, "Label", nullptr);
    EXPECT_TRUE(radio.isRadioMode());
    EXPECT_EQ(radio.getBoxWidth(), 0);
    EXPECT_EQ(radio.getWidth(), 1 + text + 5);
}

TEST_F(CheckBoxKinds, TheBitmapShowsOneOfSixFramesCentredAndNeverItsLastRows)
{
    // 61 rows: frames of 10, the 61st row never shown.
    UBitmap* face = sixFrames(10, 1);
    TimedValue value(0, 1);
    auto* box = place(new UBitmapCheckBox(URect(20, 20, 120, 40), &value, nullptr, face));
    auto* clipped = place(new UBitmapCheckBox(URect(20, 60, 120, 66), &value, nullptr, face));
    struct State {
        bool on, pressed, disabled;
        int32_t frame;
    };
    const State states[] = {{false, false, false, 0}, {false, true, false, 1}, {false, false, true, 2},
                            {true, false, false, 3},  {true, true, false, 4},  {true, true, true, 5}};
    for (const State& s : states) {
        SCOPED_TRACE(s.frame);
        value.setValue(s.on ? 1 : 0);
        value.setEnabled(!s.disabled);
        box->setHilite(s.pressed);
        clipped->setHilite(s.pressed);
        deliver();
        window->invalidateAll();
        run();
        EXPECT_EQ(box->getFrameIndex(), s.frame);
        // (20 - 10) / 2 = 5: rows 5 .. 14 show the frame's rows 0 .. 9.
        EXPECT_EQ(shownAt(box, 3, 5), frameColorOf(s.frame, 0));
        EXPECT_EQ(shownAt(box, 11, 14), frameColorOf(s.frame, 9));
        EXPECT_NE(shownAt(box, 3, 15), frameColorOf(s.frame, 9));
        EXPECT_NE(shownAt(box, 12, 10), frameColorOf(s.frame, 5)); // 12 wide
        // A 6-row view: (6 - 10) / 2 = -2, so its top row shows the frame's row 2.
        EXPECT_EQ(shownAt(clipped, 3, 0), frameColorOf(s.frame, 2));
        EXPECT_EQ(shownAt(clipped, 3, 5), frameColorOf(s.frame, 7));
    }
    box->setHilite(false);
    face->release();
}

TEST_F(CheckBoxKinds, TheSchemeBoxIsThirteenSquareWithATwoPixelCrossWhenOn)
{
    UIntValue value(0, 1);
    auto* box = place(new USchemeCheckBox(URect(20, 20, 120, 41), &value, nullptr));
    const uint32_t pen = pack(controlScheme(*box).getPen(10).color);
    run();
    // (21 - 13) / 2 = 4: the field is rows 4 .. 16; off, no cross at its centre.
    const uint32_t field = shownAt(box, 6, 10);
    EXPECT_NE(field, pen);
    value.setValue(1);
    deliver();
    run();
    // The cross runs from (3, 7) to (9, 13) and from (9, 7) to (3, 13).
    for (const UPoint& p : {UPoint(3, 7), UPoint(6, 10), UPoint(8, 12), UPoint(9, 7), UPoint(4, 12)})
        EXPECT_EQ(shownAt(box, p.x, p.y), pen) << p.x << "," << p.y;
    EXPECT_NE(shownAt(box, 6, 6), pen); // above the cross' top ends
    EXPECT_NE(shownAt(box, 14, 10), pen); // past the 13-wide box
}

TEST_F(CheckBoxKinds, TheLabelSitsFiveAfterTheBoxAndTheFocusOutlineFramesIt)
{
    ASSERT_TRUE(raster::testFontMode());
    UIntValue value(0, 1);
    auto* box = place(new USchemeCheckBox(URect(20, 20, 220, 44), &value, "Go"));
    UScheme& scheme = controlScheme(*box);
    run();
    // The label's pixels, painted by the test from the rule: font 1 in colour 16, baseline
    // (13 + 5, ascent + (24 - ascent - descent) / 2).
    auto* expected = new UBitmap(UPoint(200, 24));
    expected->fillColor(UColor(uint32_t(0xFFFFFF)));
    int32_t metrics[4] = {};
    URect text;
    {
        auto* device = new UOffscreen(expected);
        UFont font(scheme.getFont(SchemeFont::kLabelFont));
        font.color = UColor(int(UColor::kBlack));
        font.setMode(UFont::kTransparent);
        device->setFont(font);
        device->getFontMetrics(metrics);
        device->getTextBounds("Go", text);
        device->drawText("Go", UPoint(18, metrics[1] + (24 - metrics[1] - metrics[2]) / 2));
        device->release();
    }
    const auto isInk = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && expected->getPixels()->color(x, y).packed() != 0xFFFFFF;
    };
    const auto expectLabel = [&](uint32_t ink, uint32_t shadow) {
        int32_t inked = 0;
        for (int32_t y = 0; y < 23; ++y)
            for (int32_t x = 14; x < 60; ++x) {
                if (isInk(x, y)) {
                    ++inked;
                    EXPECT_EQ(shownAt(box, x, y), ink) << x << "," << y;
                } else if (shadow && isInk(x - 1, y - 1)) {
                    EXPECT_EQ(shownAt(box, x, y), shadow) << x << "," << y;
                }
            }
        EXPECT_GT(inked, 0);
    };
    expectLabel(pack(scheme.getColor(16)), 0);
    // Focused: a one-pixel outline in named colour 0 around the text bounds, moved by
    // (18, (24 - text height) / 2).
    controller->setFocusView(box);
    window->invalidateAll();
    run();
    URect outline(0, 0, text.getWidth(), text.getHeight());
    outline.offset(18, (24 - outline.getHeight()) / 2);
    const uint32_t black = UColor(int(UColor::kBlack)).getRGB();
    EXPECT_EQ(shownAt(box, outline.left, outline.top), black);
    EXPECT_EQ(shownAt(box, outline.right, outline.top), black);
    EXPECT_EQ(shownAt(box, outline.left, outline.bottom), black);
    EXPECT_EQ(shownAt(box, outline.right, outline.bottom), black);
    EXPECT_NE(shownAt(box, outline.left - 1, outline.top - 1), black);
    // Disabled: the name in colour 17 over a shadow in colour 4 at (+1, +1), no outline.
    value.setEnabled(false);
    window->invalidateAll();
    run();
    expectLabel(pack(scheme.getColor(17)), pack(scheme.getColor(4)));
    EXPECT_NE(shownAt(box, outline.left, outline.top), black);
    controller->setFocusView(nullptr);
    expected->release();
}

}} // namespace
} // namespace lumetra::testing
