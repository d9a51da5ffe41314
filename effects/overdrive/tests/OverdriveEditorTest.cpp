// The overdrive editor on the headless surface: its controls where the table puts them with the
// host's values, the host calls of its controls, the drive display and open-close cycles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "effects/framework/editor/ZovClock.h"
#include "effects/framework/tests/BundleScope.h"
#include "effects/overdrive/OverdriveEditor.h"
#include "effects/overdrive/OverdriveOpcodes.h"
#include "effects/overdrive/OverdrivePlugIn.h"
#include "effects/shared/testing/EffectHarness.h"
#include "effects/testhost/HeadlessSurface.h"
#include "platform/raster/Fonts.h"

namespace {

using namespace overdrive;
using Started = effecttest::StartedEffect<OverdrivePlugIn>;

// The clock source is a plain function with no argument to carry a surface, so it finds the
// surface through this pointer. It is set only while a ClockScope lives, which allows one scope at
// a time.
lumetra::HeadlessSurface* gClock = nullptr;
uint32_t clockNow() { return gClock->nowMs(); }

// The effect made with the bundle's artwork, its editor opened on a headless surface that the
// editor's clock follows.
struct ClockScope {
    explicit ClockScope(lumetra::HeadlessSurface& surface)
    {
        lumetra::raster::setTestFontMode(true);
        surface.advance(1000);
        // The pointer is set before the source is installed, so clockNow never runs on a null
        // pointer.
        gClock = &surface;
        zovclock::setSource(&clockNow);
    }
    ~ClockScope()
    {
        // The source is taken out before the pointer is cleared, for the same reason in reverse.
        zovclock::setSource(nullptr);
        gClock = nullptr;
        lumetra::raster::setTestFontMode(false);
    }
};

// The member order matters. The bundle, surface and clock are built before the effect and outlive
// it, because members are destroyed in reverse order. The constructor only fetches the editor; a
// test calls open() itself, so it can set parameters or ask for the rectangle before there is a
// window.
struct Editor {
    zovtest::BundleScope bundle{OVERDRIVE_BUNDLE};
    lumetra::HeadlessSurface surface{296, 200};
    ClockScope clock{surface};
    Started fx;
    OverdriveEditor* editor = nullptr;

    // The cast gives null if the effect's editor is of another type, which the first test asserts
    // against. The pointer is borrowed from the effect and stays the same over closing and
    // reopening.
    Editor() { editor = dynamic_cast<OverdriveEditor*>(fx.plugIn()->getEditorPtr()); }
    // This runs while the members are still alive. It is also sent when a test has already closed
    // the window, as the last one does, so closing twice has to be harmless.
    ~Editor() { fx.host.dispatch(effEditClose); }
    bool open()
    {
        const bool opened = fx.host.dispatch(effEditOpen, 0, 0, surface.parent()) == 1;
        // Host calls recorded up to and during opening are dropped, so calls() afterwards lists
        // just what the test itself caused.
        fx.host.calls.clear();
        return opened;
    }
    COpcodesBasis* table() { return fx.table(); }
    CDrawContext* context() { return editor->getCFrame()->getFrameContext(); }
    // Takes the field's index, 0 to 5, not its tag, and needs an open window, as the controls
    // exist only then.
    std::string text(int param)
    {
        char t[CEditorBasis::kTextSize] = {};
        editor->field(param)->getText(t);
        return t;
    }
    // "automate 3 0.5", "begin 3", "end 3": the host calls of the gestures, in order.
    std::vector<std::string> calls() const
    {
        // Opcodes other than these three are left out, so unrelated host traffic does not disturb
        // the comparisons. Values are printed with three decimals, which hides single-precision
        // noise: 0.7f reads as 0.700.
        std::vector<std::string> out;
        for (const lumetra::ZovHostCall& c : fx.host.calls) {
            char line[64];
            if (c.opcode == audioMasterAutomate)
                std::snprintf(line, sizeof line, "automate %d %.3f", int(c.index), double(c.opt));
            else if (c.opcode == audioMasterBeginEdit)
                std::snprintf(line, sizeof line, "begin %d", int(c.index));
            else if (c.opcode == audioMasterEndEdit)
                std::snprintf(line, sizeof line, "end %d", int(c.index));
            else
                continue;
            out.push_back(line);
        }
        return out;
    }
};

// What a control should look like once the window is open. It is reached through a function rather
// than a pointer because the table is built before any editor exists, and the controls are made
// anew at each opening.
struct Placed {
    const char* name;
    CControl* (*get)(OverdriveEditor*);
    CRect rect;
    int tag;
    int bitmap;
};

// For parameters 0 to 5 the knob or slider has tag 2p + 1 and the text field 2p + 2, so the drive,
// parameter 3, has 7 and 8. From 13 on the tags simply count up. Rectangles are left, top, right,
// bottom.
const Placed kPlaced[] = {
    {"bass knob", [](OverdriveEditor* e) -> CControl* { return e->knob(0); }, {13, 157, 55, 199}, 1, 1006},
    {"mid knob", [](OverdriveEditor* e) -> CControl* { return e->knob(1); }, {63, 157, 105, 199}, 3, 1006},
    {"hi knob", [](OverdriveEditor* e) -> CControl* { return e->knob(2); }, {113, 157, 155, 199}, 5, 1006},
    {"drive knob", [](OverdriveEditor* e) -> CControl* { return e->knob(3); }, {163, 157, 205, 199}, 7, 1005},
    {"input slider", [](OverdriveEditor* e) -> CControl* { return e->slider(4); }, {234, 53, 246, 194}, 9, 1000},
    {"output slider", [](OverdriveEditor* e) -> CControl* { return e->slider(5); }, {274, 53, 286, 194}, 11, 1000},
    {"bass field", [](OverdriveEditor* e) -> CControl* { return e->field(0); }, {10, 142, 57, 154}, 2, 1007},
    {"mid field", [](OverdriveEditor* e) -> CControl* { return e->field(1); }, {60, 142, 107, 154}, 4, 1007},
    {"hi field", [](OverdriveEditor* e) -> CControl* { return e->field(2); }, {110, 142, 157, 154}, 6, 1007},
    {"drive field", [](OverdriveEditor* e) -> CControl* { return e->field(3); }, {160, 142, 207, 154}, 8, 1007},
    {"input field", [](OverdriveEditor* e) -> CControl* { return e->field(4); }, {223, 37, 255, 49}, 10, 1008},
    {"output field", [](OverdriveEditor* e) -> CControl* { return e->field(5); }, {263, 37, 295, 49}, 12, 1008},
    {"speaker", [](OverdriveEditor* e) -> CControl* { return e->speakerSwitch(); }, {9, 109, 25, 125}, 13, 1003},
    {"style menu", [](OverdriveEditor* e) -> CControl* { return e->styleMenu(); }, {113, 111, 189, 123}, 14, 1009},
    {"style button", [](OverdriveEditor* e) -> CControl* { return e->styleButton(); }, {194, 109, 210, 125}, 15, 1004},
    {"drive curve", [](OverdriveEditor* e) -> CControl* { return e->driveCurve(); }, {11, 30, 206, 106}, 16, 1010},
};

}  // namespace

TEST(OverdriveEditor, OpensWithEveryControlAtItsRectangleAndTheHostsValues)
{
    Editor e;
    ASSERT_NE(e.editor, nullptr);
    EXPECT_TRUE(e.fx.host.effect()->flags & effFlagsHasEditor);
    ERect* rect = nullptr;
    // The rectangle is asked for before the window is opened, so the editor has to know its size
    // without a frame.
    e.fx.host.dispatch(effEditGetRect, 0, 0, &rect);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 296);   // the background's size
    EXPECT_EQ(rect->bottom - rect->top, 200);
    // Values set before the window opens show when it opens.
    const float host[8] = {0.7f, 0.2f, 0.9f, 0.902f, 0.25f, 0.8f, 1.0f, 0.8f};
    for (int p = 0; p < 8; ++p)
        e.fx.host.setParameter(p, host[p]);
    ASSERT_TRUE(e.open());

    CFrame* frame = e.editor->getCFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getSize(), CRect(0, 0, 296, 200));
    EXPECT_EQ(frame->getBackground(), e.editor->getBitmaps().getBitmap(1000));
    EXPECT_EQ(frame->getNbViews(), 17);   // the about box and sixteen controls
    for (const Placed& p : kPlaced) {
        CControl* c = p.get(e.editor);
        ASSERT_NE(c, nullptr) << p.name;
        EXPECT_TRUE(frame->isChild(c)) << p.name;
        EXPECT_EQ(c->getSize(), p.rect) << p.name;
        EXPECT_EQ(c->getTag(), p.tag) << p.name;
        // The pointers are compared, so the control has to use the very bitmap the editor's
        // collection holds, not an equal copy.
        EXPECT_EQ(c->getBackground(), e.editor->getBitmaps().getBitmap(p.bitmap)) << p.name;
        EXPECT_EQ(c->getListener(), e.editor) << p.name;
    }
    for (int p = 0; p < 4; ++p)
        EXPECT_NEAR(e.editor->knob(p)->getValue(), host[p], 1e-5) << p;
    EXPECT_NEAR(e.editor->slider(4)->getValue(), host[4], 1e-5);
    EXPECT_NEAR(e.editor->slider(5)->getValue(), host[5], 1e-5);
    // A gain field shows 30 v - 15 dB for the host value v: 0.7 gives 6.0, 0.2 gives -9.0 and 0.25
    // gives -7.5.
    EXPECT_EQ(e.text(0), "6.0dB");
    EXPECT_EQ(e.text(1), "-9.0dB");
    EXPECT_EQ(e.text(2), "12.0dB");
    EXPECT_EQ(e.text(3), "90%");       // 90.2 %
    EXPECT_EQ(e.text(4), "-7.5dB");
    EXPECT_EQ(e.text(5), "9.0dB");
    EXPECT_EQ(e.editor->speakerSwitch()->getValue(), 1.0f);
    EXPECT_EQ(e.editor->styleButton()->getValue(), 0.0f);
    // The host value 0.8 times the highest entry index, 5, gives entry 4.
    EXPECT_EQ(e.editor->styleMenu()->getCurrent(), 4);   // "woody"
    EXPECT_NEAR(e.editor->driveCurve()->getValueX(), host[3], 1e-5);

    // Knobs take as many pictures as their strip holds; the fields have the table's range.
    EXPECT_EQ(e.editor->field(3)->getMax(), 100.0f);
    EXPECT_EQ(e.editor->field(0)->getMin(), -15.0f);
    EXPECT_EQ(e.editor->field(0)->getFont(), 6);
    EXPECT_EQ(e.editor->styleMenu()->getNbEntries(), 6);
    char entry[256];
    e.editor->styleMenu()->getEntry(5, entry);
    EXPECT_STREQ(entry, "bluesy");
    EXPECT_EQ(e.editor->styleMenu()->getFont(), 4);
    EXPECT_EQ(e.editor->styleMenu()->getStyle(), kCheckStyle | kPopupStyle);
    EXPECT_EQ(e.editor->driveCurve()->getCurveStyle(), CCurve::kDrawCurve1);
    EXPECT_TRUE(e.editor->driveCurve()->getCurveColor(0).sameColor(CColor{255, 255, 0, 0}));

    CAboutBox* about = e.editor->getAboutBox();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->getSize(), CRect(11, 7, 103, 22));
    EXPECT_STREQ(about->getVersionText(), "Version:  1.0");
    EXPECT_STREQ(about->getCopyrightText(), "");
}

// Follows values from the host to the controls. A parameter with a text field has to update both
// the control and the text, and the drive has to move the curve too. The end of the test closes
// the window, changes a value and opens it again, which shows that the values live in the effect
// and not in the controls.
TEST(OverdriveEditor, SetParameterReachesItsControls)
{
    Editor e;
    ASSERT_TRUE(e.open());
    OverdriveEditor* ed = e.editor;
    struct Case {
        int param;
        float value;
        CControl* (*control)(OverdriveEditor*);
        int field;   // -1: none
        const char* text;
    };
    const Case cases[] = {
        {0, 0.7f, [](OverdriveEditor* x) -> CControl* { return x->knob(0); }, 0, "6.0dB"},
        {1, 0.0f, [](OverdriveEditor* x) -> CControl* { return x->knob(1); }, 1, "-15.0dB"},
        {2, 17.0f / 30, [](OverdriveEditor* x) -> CControl* { return x->knob(2); }, 2, "2.0dB"},
        {3, 0.5f, [](OverdriveEditor* x) -> CControl* { return x->knob(3); }, 3, "50%"},
        {4, 0.2f, [](OverdriveEditor* x) -> CControl* { return x->slider(4); }, 4, "-9.0dB"},
        {5, 1.0f, [](OverdriveEditor* x) -> CControl* { return x->slider(5); }, 5, "15.0dB"},
        {6, 1.0f, [](OverdriveEditor* x) -> CControl* { return x->speakerSwitch(); }, -1, ""},
    };
    // In the third case 17/30 of the 30 dB range is 17, less 15 gives 2.0 dB. The speaker has no
    // text field, so its -1 skips the text check.
    for (const Case& c : cases) {
        e.fx.host.setParameter(c.param, c.value);
        EXPECT_FLOAT_EQ(c.control(ed)->getValue(), c.value) << c.param;
        if (c.field >= 0) {
            EXPECT_EQ(e.text(c.field), c.text) << c.param;
        }
    }
    e.fx.host.setParameter(3, 0.3f);
    EXPECT_FLOAT_EQ(ed->driveCurve()->getValueX(), 0.3f);   // the curve's horizontal value is the drive
    e.fx.host.setParameter(7, 0.6f);
    // 0.6 x 5 = 3.
    EXPECT_EQ(ed->styleMenu()->getCurrent(), 3);
    e.fx.host.setParameter(7, 1.0f);
    EXPECT_EQ(ed->styleMenu()->getCurrent(), 5);

    // While the window is closed nothing changes; the next open shows the current values.
    e.fx.host.dispatch(effEditClose);
    // Closing drops the controls, so a pointer kept from before would be stale. The lines below
    // ask the editor for the knob again after reopening.
    EXPECT_EQ(ed->knob(0), nullptr);
    e.fx.host.setParameter(0, 0.1f);
    ASSERT_TRUE(e.open());
    EXPECT_FLOAT_EQ(ed->knob(0)->getValue(), 0.1f);
    // 30 x 0.1 - 15 = -12.
    EXPECT_EQ(e.text(0), "-12.0dB");
}

// Goes the other way, from the controls to the host. Knob, slider and field of one parameter have
// to send the same index, and the value is the host's 0 to 1 value even for a field whose text and
// range are in dB.
TEST(OverdriveEditor, ControlsAutomateTheirParameters)
{
    Editor e;
    ASSERT_TRUE(e.open());
    OverdriveEditor* ed = e.editor;
    struct Case {
        CControl* control;
        float value;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {ed->knob(0), 0.25f, {"automate 0 0.250"}},  {ed->field(0), 0.75f, {"automate 0 0.750"}},
        {ed->knob(1), 0.3f, {"automate 1 0.300"}},   {ed->field(1), 0.6f, {"automate 1 0.600"}},
        {ed->knob(2), 0.1f, {"automate 2 0.100"}},   {ed->field(2), 0.9f, {"automate 2 0.900"}},
        {ed->knob(3), 0.42f, {"automate 3 0.420"}},  {ed->field(3), 0.8f, {"automate 3 0.800"}},
        {ed->slider(4), 0.2f, {"automate 4 0.200"}}, {ed->field(4), 0.4f, {"automate 4 0.400"}},
        {ed->slider(5), 0.7f, {"automate 5 0.700"}}, {ed->field(5), 0.1f, {"automate 5 0.100"}},
        // A switch's automation tells the host the value it leaves first.
        {ed->speakerSwitch(), 1.0f, {"automate 6 0.000", "automate 6 1.000"}},
    };
    for (const Case& c : cases) {
        e.fx.host.calls.clear();
        c.control->setValue(c.value);
        // The listener is called directly in place of a mouse gesture, so the expected lists hold
        // no begin or end.
        ed->valueChanged(e.context(), c.control);
        EXPECT_EQ(e.calls(), c.calls) << c.calls.back();
    }
    // Parameter 4 was set by its slider to 0.2 and then by its field to 0.4, so the later value
    // has to stand.
    EXPECT_NEAR(e.fx.host.getParameter(4), 0.4f, 1e-6);

    // The style menu sends the style's host value: "bluesy" 1.0, "warm" 0.
    for (auto [entry, call] : {std::pair{5, "automate 7 1.000"}, std::pair{0, "automate 7 0.000"}}) {
        e.fx.host.calls.clear();
        // The entry index is divided by 5 on its way to the host, so entry 5 becomes 1.000.
        ed->styleMenu()->setCurrent(entry);
        ed->valueChanged(e.context(), ed->styleMenu());
        EXPECT_EQ(e.calls(), std::vector<std::string>{call});
    }
    // The curve sets the drive from its horizontal value.
    e.fx.host.calls.clear();
    ed->driveCurve()->setValueX(0.65f);
    ed->valueChanged(e.context(), ed->driveCurve());
    EXPECT_EQ(e.calls(), std::vector<std::string>{"automate 3 0.650"});
    // The knob follows although the change came from the curve: a new value has to reach the
    // parameter's other controls as well.
    EXPECT_FLOAT_EQ(ed->knob(3)->getValue(), 0.65f);
}

TEST(OverdriveEditor, TheMenuButtonOpensTheMenuAndResets)
{
    Editor e;
    ASSERT_TRUE(e.open());
    // A click on the button opens the style menu; choosing "bluesy" automates the style.
    e.surface.queuePopupAnswer({true, 1, 5});
    // The point (200, 115) lies inside the style button's rectangle. The popup answer and the
    // mouse state are both prepared beforehand because the menu opens and is answered within the
    // dispatch below.
    e.surface.setInput({200, 115, kZovButtonLeft, 0});
    e.fx.host.dispatch(effEditMouse, 200, 115);
    // This has to be an ASSERT, since the next check reads the first popup and there may be none.
    ASSERT_EQ(e.surface.popups.size(), 1u);
    EXPECT_EQ(e.surface.popups[0],
              (std::vector<std::string>{"warm", "chordy", "magic OD", "fat drive", "woody", "bluesy"}));
    EXPECT_EQ(e.editor->styleButton()->getValue(), 0.0f);   // the button returns to off
    EXPECT_EQ(e.editor->styleMenu()->getCurrent(), 5);
    // showParamValue gives the value in the parameter's own unit, here the style number 5, where
    // the host sees 1.0.
    EXPECT_FLOAT_EQ(e.table()->showParamValue(kStyle), 5.0f);
    const std::vector<std::string> calls = e.calls();
    // Only the presence of the style's automation is required, so other calls made by the click do
    // not fail the test.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "automate 7 1.000"), calls.end());
}

TEST(OverdriveEditor, DraggingTheCurveSetsTheDrive)
{
    Editor e;
    ASSERT_TRUE(e.open());
    // From drive 50 %: 39 pixels right on the 195-pixel curve adds 0.2.
    e.surface.setInput({100, 60, kZovButtonLeft, 0});
    // The whole drag happens inside the one dispatch below, which reads these queued inputs in
    // turn: a move with the button held, then the release at the same point that ends it.
    e.surface.queueInput({139, 60, kZovButtonLeft, 0});
    e.surface.queueInput({139, 60, 0, 0});
    e.fx.host.dispatch(effEditMouse, 100, 60);
    // Begin and end have to enclose the automation, and the release adds no second automate
    // because the position did not change.
    EXPECT_EQ(e.calls(), (std::vector<std::string>{"begin 3", "automate 3 0.700", "end 3"}));
    EXPECT_NEAR(e.table()->showParamValue(kDrive), 70.0f, 1e-3);
    EXPECT_EQ(e.text(3), "70%");
}

TEST(OverdriveEditor, DriveDisplay)
{
    Editor e;
    ASSERT_TRUE(e.open());
    // This points into the editor's own buffer, so each later parameter change shows through d
    // without fetching it again. The vector named before, further down, is a copy and keeps the
    // old values for comparison.
    const float* d = e.editor->displayBuffer();
    // Defaults: step 1 - 0.5 x 0.5 = 0.75.
    std::vector<float> expected(OverdriveEditor::kDisplayPoints, -1.0f);
    expected[10] = 0.8f;
    // Every fifth point from 10 to 180 carries a value and the others stay at -1. The line starts
    // from 0.6 at point 10, though that point itself holds 0.8. It gives 0.6 - 0.75 = -0.15 at
    // point 15 and 0.6 - 34 x 0.75 = -24.9 at point 180.
    for (int k = 1; k <= 34; ++k)
        expected[size_t(10 + 5 * k)] = 0.6f - 0.75f * float(k);
    for (int i = 0; i < OverdriveEditor::kDisplayPoints; ++i)
        EXPECT_NEAR(d[i], expected[size_t(i)], 1e-5) << i;
    EXPECT_NEAR(d[15], -0.15f, 1e-6);
    // The curve holds them from its middle, half its height for 1; its last point on the middle.
    CCurve* curve = e.editor->driveCurve();
    // The curve is 76 pixels high, so its half is 38, and the sign turns because pixel rows count
    // downwards: 0.8 becomes -30.4.
    EXPECT_FLOAT_EQ(curve->getPoint(0, 10), 0.8f * -38.0f);
    EXPECT_FLOAT_EQ(curve->getPoint(0, 194), 0.0f);

    // Drive 100 % with "fat drive": step 0.01, the line falls from 0.59 to 0.26.
    e.fx.host.setParameter(kStyle, 0.6f);
    e.fx.host.setParameter(kDrive, 1.0f);
    EXPECT_NEAR(d[15], 0.59f, 1e-5);
    EXPECT_NEAR(d[180], 0.26f, 1e-5);
    std::vector<float> before(d, d + OverdriveEditor::kDisplayPoints);

    // The speaker changes only points 105-180: point 100 minus 0.2 per fifth point.
    e.fx.host.setParameter(kSpeaker, 1.0f);
    // Here point 100 is 0.6 - 18 x 0.01 = 0.42, so point 105 becomes 0.22 and point 180 becomes
    // 0.42 - 16 x 0.2 = -2.78. Point 100 is itself checked against the copy before the later
    // points are measured from it.
    for (int i = 0; i < OverdriveEditor::kDisplayPoints; ++i) {
        if (i >= 105 && i % 5 == 0)
            EXPECT_NEAR(d[i], d[100] - 0.2f * float((i - 100) / 5), 1e-5) << i;
        else
            EXPECT_EQ(d[i], before[size_t(i)]) << i;
    }
    // The speaker goes off again before the style is checked, otherwise its steeper end would hide
    // the drive line from point 105 on.
    e.fx.host.setParameter(kSpeaker, 0.0f);
    // A style changes only the drive line's slope.
    e.fx.host.setParameter(kStyle, 0.4f);   // "magic OD": step 0.1
    // With a step of 0.1, point 15 is 0.5 and point 180 is 0.6 - 3.4 = -2.8. Point 10 has to stay
    // as it was.
    for (int i = 0; i < OverdriveEditor::kDisplayPoints; ++i) {
        if (i >= 15 && i % 5 == 0)
            EXPECT_NEAR(d[i], 0.6f - 0.1f * float((i - 10) / 5), 1e-5) << i;
        else
            EXPECT_EQ(d[i], before[size_t(i)]) << i;
    }

    // The tone controls raise their stretches by growing steps.
    e.fx.host.setParameter(kStyle, 0.0f);
    // Style 0 and drive 0.5 bring back the line held in expected, so the tone controls' offsets
    // can be added to it below.
    e.fx.host.setParameter(kDrive, 0.5f);
    e.fx.host.setParameter(kBass, 1.0f);
    e.fx.host.setParameter(kHi, 0.0f);
    e.fx.host.setParameter(kMid, 1.0f);
    // One step of bass, hi and mid: the control's distance from its middle, +0.5 or -0.5, times
    // 1.8 over the control's own divisor. That makes a = 0.0164, b = -0.0106 and c = 0.0225; b is
    // negative because hi is turned fully down.
    const float a = 0.5f * 1.8f / 55, b = -0.5f * 1.8f / 85, c = 0.5f * 1.8f / 40;
    // The checks below follow three ramps. Bass falls from 11 steps at point 10 to 1 at point 60.
    // Mid climbs from 1 step at point 40 to 9 at point 80, then drops to 5 at 100 and 2 at 115. Hi
    // grows from 1 step at point 100 to 17 at point 180. Where ramps overlap their offsets add, as
    // at point 60 with a + 5c.
    EXPECT_NEAR(d[60], expected[60] + a + 5 * c, 1e-5);
    EXPECT_NEAR(d[10], 0.8f + 11 * a, 1e-5);
    EXPECT_NEAR(d[100], expected[100] + b + 5 * c, 1e-5);
    EXPECT_NEAR(d[180], expected[180] + 17 * b, 1e-5);
    EXPECT_NEAR(d[40], expected[40] + a * 5 + c, 1e-5);   // bass reaches point 40 with 5a
    EXPECT_NEAR(d[75], expected[75] + 8 * c, 1e-5);
    EXPECT_NEAR(d[80], expected[80] + 9 * c, 1e-5);
    EXPECT_NEAR(d[115], expected[115] + 2 * c + 4 * b, 1e-5);
    // Point 62 is not a fifth point, so the tone controls have to leave its -1 alone.
    EXPECT_EQ(d[62], -1.0f);
}

TEST(OverdriveEditor, FieldFormats)
{
    Editor e;
    ASSERT_TRUE(e.open());
    char text[CEditorBasis::kTextSize];
    const struct {
        int tag;
        float value;
        const char* text;
    } cases[] = {
        {8, 50.0f, "50%"}, {8, 90.2f, "90%"}, {8, 99.5f, "100%"}, {2, 2.0f, "2.0dB"}, {12, -15.0f, "-15.0dB"},
        {10, 0.04f, "0.0dB"}, {16, 0.5f, "0.50"}, {13, 1.0f, "1.00"},
    };
    for (const auto& c : cases) {
        // The value passed here is in the unit shown, not the host's 0 to 1, and the tag chooses
        // the format: whole percent for the drive field, one decimal and dB for the gain fields,
        // and two plain decimals for the speaker and the curve. Rounding can reach the limit, as
        // 99.5 does with 100%.
        e.editor->stringConvert(c.value, text, c.tag);
        EXPECT_STREQ(text, c.text) << c.tag;
    }
}

// Goes through the whole life of the window three times on the same editor, with a drawing, a
// parameter change and an idle call in each round, so that anything left over from one round would
// meet the next opening.
TEST(OverdriveEditor, OpensClosesAndReopens)
{
    Editor e;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(e.open()) << round;
        e.fx.host.dispatch(effEditDraw);
        e.fx.host.setParameter(kDrive, 0.1f * float(round));
        e.fx.host.dispatch(effEditIdle);
        // The artwork is drawn: the frame shows the background's pixels where no control is.
        const uint32_t art = e.editor->getBitmaps().getBitmap(1000)->getImage()->value(150, 2) & 0xFFFFFFu;
        // The surface keeps red, green and blue above an opaque low byte, so artwork 0x123456 is
        // expected as 0x123456FF. The point (150, 2) lies above the controls and to the right of
        // the about box.
        EXPECT_EQ(e.surface.pixel(150, 2), art << 8 | 0xFF);
        e.fx.host.dispatch(effEditClose);
        EXPECT_EQ(e.editor->getFrame(), nullptr);
        // After closing, the accessors have to give null rather than pointers to controls that are
        // gone.
        EXPECT_EQ(e.editor->driveCurve(), nullptr);
        EXPECT_FALSE(e.editor->isOpen());
    }
}
