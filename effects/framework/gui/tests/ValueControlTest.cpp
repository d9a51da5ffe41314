// Value controls driven by scripted mouse, wheel and key input; the host calls of each gesture.

#include <cmath>

#include "effects/framework/gui/tests/GuiTestSupport.h"

using namespace guitest;

namespace {
constexpr float kPi = 3.14159265358979f;

// A point on the knob's circle at angle a (radians, counter-clockwise from 3 o'clock).
CPoint onCircle(const CRect& r, float a, float radius = 15)
{
    float cx = float(r.left) + float(r.width()) / 2, cy = float(r.top) + float(r.width()) / 2;
    return CPoint(int32_t(std::lround(cx + std::cos(a) * radius)), int32_t(std::lround(cy - std::sin(a) * radius)));
}

std::vector<std::string> gesture(int32_t tag, int automates)
{
    std::vector<std::string> out{"begin " + std::to_string(tag)};
    for (int i = 0; i < automates; ++i)
        out.push_back("automate " + std::to_string(tag));
    out.push_back("end " + std::to_string(tag));
    return out;
}
}

TEST(Knob, CommandClickResetsToTheDefault)
{
    Gui g;
    CKnob* knob = new CKnob(CRect(10, 10, 50, 50), g.editor, 1, nullptr, nullptr);
    g.frame()->addView(knob);
    knob->setValue(0.9f);
    g.at(30, 30, kZovButtonLeft, kZovModCommand);
    g.click();
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    EXPECT_EQ(g.gestures(), (std::vector<std::string>{"automate 1"}));   // no gesture around it
}

TEST(Knob, LinearModeMovesHalfTheRangePerHundredPixels)
{
    struct Case {
        int32_t modifiers;
        float expected;
    } cases[] = {{0, 0.5f}, {kZovModShift, 1.0f / 3.0f}};
    for (const Case& k : cases) {
        Gui g;
        AEffGUIEditor* e = g.editor;
        e->setKnobMode(2);
        CKnob* knob = new CKnob(CRect(10, 10, 50, 50), g.editor, 1, nullptr, nullptr);
        g.frame()->addView(knob);
        knob->setValue(0.0f);
        g.at(30, 40, kZovButtonLeft, k.modifiers);
        g.then(30, 20, kZovButtonLeft, k.modifiers);
        g.then(30, -60, kZovButtonLeft, k.modifiers);
        g.then(30, -60, 0, k.modifiers);
        g.click();
        EXPECT_NEAR(knob->getValue(), k.expected, 1e-5);
        EXPECT_EQ(g.editor->changes.size(), 2u);
        EXPECT_EQ(g.gestures(), gesture(1, 2));
        EXPECT_EQ(g.frame()->getEditView(), knob);
        e->setKnobMode(0);
    }
}

TEST(Knob, CircularDragIsPinnedAtTheEndsAcrossTheDeadZone)
{
    Gui g;
    CRect r(10, 10, 50, 50);
    CKnob* knob = new CKnob(r, g.editor, 2, nullptr, nullptr);
    g.frame()->addView(knob);
    // From the 7 o'clock end past the bottom: stays at vmin.
    CPoint start = onCircle(r, 5 * kPi / 4), past = onCircle(r, 3 * kPi / 2 + 0.3f);
    g.at(start.h, start.v);
    g.then(onCircle(r, 3 * kPi / 2 - 0.2f).h, onCircle(r, 3 * kPi / 2 - 0.2f).v);
    g.then(past.h, past.v);
    g.then(past.h, past.v, 0);
    g.click();
    EXPECT_FLOAT_EQ(knob->getValue(), 0.0f);
    // From the top past the 5 o'clock end: stays at vmax.
    CPoint top = onCircle(r, kPi / 2), end = onCircle(r, -kPi / 4 + 0.05f), beyond = onCircle(r, -kPi / 2 - 0.3f);
    g.at(top.h, top.v);
    g.then(end.h, end.v);
    g.then(beyond.h, beyond.v);
    g.then(beyond.h, beyond.v, 0);
    g.click();
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    // The top is the middle.
    CPoint local(top.h - r.left, top.v - r.top);
    EXPECT_NEAR(knob->valueFromPoint(local), 0.5f, 0.01f);
}

TEST(Knob, HandleLineIsDrawnFromTheValuePointToTheCentre)
{
    Gui g;
    CKnob* knob = new CKnob(CRect(0, 0, 40, 40), g.editor, 1, nullptr, nullptr);
    g.frame()->addView(knob);
    knob->setValue(0.5f);   // straight up
    CPoint p;
    knob->valueToPoint(p);
    EXPECT_EQ(p, CPoint(20, 3));   // radius 20, inset 3
    g.draw();
    EXPECT_EQ(g.pixel(19, 10), rgba(kGreyCColor));    // shadow one pixel left
    EXPECT_EQ(g.pixel(20, 10), rgba(kWhiteCColor));   // handle one right and one up
    EXPECT_EQ(g.pixel(20, 2), rgba(kWhiteCColor));
    EXPECT_EQ(g.pixel(20, 19), 0u);   // the end pixel of the handle line is spared
}

TEST(Controls, WheelAndArrowKeysStepByWheelIncWithinTheRange)
{
    Gui g;
    CKnob* knob = new CKnob(CRect(0, 0, 40, 40), g.editor, 4, nullptr, nullptr);
    g.frame()->addView(knob);
    knob->setValue(0.5f);
    g.at(20, 20, 0);
    g.p.host.dispatch(effVendorSpecific, 0x73746341, 0x57686565, nullptr, 1.0f);
    EXPECT_TRUE(g.frame()->onWheel(nullptr, CPoint(), 1.0f));
    EXPECT_NEAR(knob->getValue(), 0.6f, 1e-6);
    g.at(20, 20, 0, kZovModShift);
    g.frame()->onWheel(nullptr, CPoint(), 1.0f);
    EXPECT_NEAR(knob->getValue(), 0.61f, 1e-6);
    g.at(20, 20, 0);
    g.frame()->onWheel(nullptr, CPoint(), 10.0f);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    // Arrow keys: 12 up, 14 down; Shift (bit 1) a tenth; others are not handled.
    ZovKeyCode down{0, 14, 0}, fine{0, 11, 1}, other{0, 20, 0};
    EXPECT_EQ(knob->onKeyDown(down), 1);
    EXPECT_NEAR(knob->getValue(), 0.9f, 1e-6);
    EXPECT_EQ(knob->onKeyDown(fine), 1);
    EXPECT_NEAR(knob->getValue(), 0.89f, 1e-6);
    EXPECT_EQ(knob->onKeyDown(other), -1);
    if (kZovFrameworkOld)
        EXPECT_EQ(g.gestures(), (std::vector<std::string>(5, "automate 4")));
    else
        EXPECT_EQ(g.gestures().front(), "begin 4");
}

TEST(Buttons, OnOffFlipsAndDrawsTheMatchingHalf)
{
    Gui g;
    COnOffButton* button = new COnOffButton(CRect(0, 0, 10, 10), g.editor, 6,
                                            solidBitmap(10, 20, kGreyCColor, kRedCColor, 10));
    button->getBackground()->forget();
    g.frame()->addView(button);
    g.at(5, 5);
    g.click();
    EXPECT_FLOAT_EQ(button->getValue(), 1.0f);
    g.draw();
    EXPECT_EQ(g.pixel(5, 5), rgba(kRedCColor));
    g.click();
    EXPECT_FLOAT_EQ(button->getValue(), 0.0f);
    g.draw();
    EXPECT_EQ(g.pixel(5, 5), rgba(kGreyCColor));
    if (kZovFrameworkOld)
        EXPECT_EQ(g.gestures(), (std::vector<std::string>{"automate 6", "automate 6"}));
    else
        EXPECT_EQ(g.gestures(), (std::vector<std::string>{"begin 6", "automate 6", "end 6", "begin 6", "automate 6", "end 6"}));
}

TEST(Buttons, KickButtonFollowsTheMouseAndEndsAtZero)
{
    Gui g;
    CKickButton* kick = new CKickButton(CRect(10, 10, 30, 30), g.editor, 7, 20, nullptr);
    g.frame()->addView(kick);
    g.at(20, 20);
    g.then(50, 50);   // slid off: back to the start value
    g.then(25, 25);   // and back on
    g.then(25, 25, 0);
    g.click();
    std::vector<float> values;
    for (const Change& c : g.editor->changes)
        values.push_back(c.value);
    EXPECT_EQ(values, (std::vector<float>{1, 0, 1, 0}));
    EXPECT_EQ(g.gestures(), gesture(7, 4));
}

TEST(AnimKnob, ShowsTheFilmStripPictureOfTheValue)
{
    Gui g;
    // 31 pictures of 40 pixels: picture n is grey level n.
    lumetra::raster::PixelMap strip(40, 31 * 40, 32);
    for (int y = 0; y < 31 * 40; ++y)
        for (int x = 0; x < 40; ++x)
            strip.setColor(x, y, lumetra::raster::Rgb::from8(uint8_t(y / 40), 0, 0));
    CBitmap* bitmap = new CBitmap(std::move(strip));
    CAnimKnob* knob = new CAnimKnob(CRect(0, 0, 40, 40), g.editor, 1, 31, 40, bitmap);
    bitmap->forget();
    g.frame()->addView(knob);
    struct Case {
        float value;
        uint8_t picture;
    } cases[] = {{0.5f, 15}, {1.0f, 30}, {0.0f, 0}, {-1.0f, 0}, {0.999f, 29}};
    for (const Case& k : cases) {
        knob->setValue(k.value);
        g.draw();
        EXPECT_EQ(g.pixel(5, 5) >> 24, k.picture) << k.value;
    }
}

TEST(Slider, FreeClickJumpsAndShiftZoomsByTen)
{
    Gui g;
    // A 100-pixel range with a 10-pixel handle.
    CBitmap* handle = solidBitmap(10, 10, kRedCColor, kRedCColor);
    CHorizontalSlider* slider = new CHorizontalSlider(CRect(0, 0, 110, 10), g.editor, 8, 0, 100, handle, nullptr);
    handle->forget();
    g.frame()->addView(slider);
    // The handle centre goes under the mouse: delta = 0 + 0 + 5 - 1 = 4.
    g.at(54, 5);
    g.then(54, 5, 0);
    g.click();
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    // Shift: a tenth of the movement from where Shift was pressed.
    g.at(54, 5, kZovButtonLeft, kZovModShift);
    g.then(104, 5, kZovButtonLeft, kZovModShift);
    g.then(104, 5, 0);
    g.click();
    EXPECT_NEAR(slider->getValue(), 0.55f, 1e-5);
    g.draw();
    EXPECT_EQ(g.pixel(55, 5), rgba(kRedCColor));    // handle at 0.55 * 100
    EXPECT_EQ(g.pixel(54, 5), rgba(kBlackCColor));   // the off-screen background
}

TEST(Slider, WithoutFreeClickAClickBesideTheHandleIsIgnored)
{
    Gui g;
    CBitmap* handle = solidBitmap(10, 10, kRedCColor, kRedCColor);
    CVerticalSlider* slider = new CVerticalSlider(CRect(0, 0, 10, 110), g.editor, 9, 0, 100, handle, nullptr);
    handle->forget();
    g.frame()->addView(slider);
    slider->setFreeClick(false);
    slider->setValue(0.0f);   // minimum at the bottom: handle at 100..110
    g.at(5, 20);   // no tracking: nothing reads further input
    g.click();
    EXPECT_FLOAT_EQ(slider->getValue(), 0.0f);
    EXPECT_TRUE(g.gestures().empty());
    // Grabbing the handle keeps the distance to its edge.
    g.at(5, 105);
    g.then(5, 55);
    g.then(5, 55, 0);
    g.click();
    EXPECT_NEAR(slider->getValue(), 0.5f, 1e-5);
    EXPECT_EQ(g.gestures(), gesture(9, 1));
}
