// The twin-tap delay's editor on the headless surface, opened through the host's editor
// opcodes; the bundle's framework is the older build (no tag table in its frame).

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "effects/shared/TempoSync.h"
#include "effects/shared/testing/EditorHarness.h"
#include "effects/twindelay/SorvaneDelayPlugIn.h"
#include "effects/twindelay/TapDisplay.h"
#include "effects/twindelay/TwGraphics.h"

namespace { namespace LUMETRA_UNIT {

using namespace twindelay;
using Editor = SorvaneDelayEditor;

// The offset in inDisplay has to equal the top left corner of the display's rectangle, (17, 31),
// which the first test checks. Display point (91, 20) is surface point (108, 51), for example. If
// the display moves in the editor, each drag and pixel test here depends on this pair being moved
// too.
struct Twin : effecttest::EditorHarness<SorvaneDelayPlugIn, SorvaneDelayEditor> {
    Twin() : EditorHarness(TWINDELAY_BUNDLE) {}
    // The editor's surface point of a point in the tap display.
    static CPoint inDisplay(int h, int v) { return CPoint(17 + h, 31 + v); }
};

// Where 500 ms lies on the linear time range from 0.001 to 9999 ms: 499.999 / 9998.999, about
// 0.050005.
constexpr float kTime500 = (500.0f - 0.001f) / (9999.0f - 0.001f);

TEST(TwindelayEditor, OpensWithEveryControlAtItsRectangleAndTheHostsValues) {
    Twin p;
    ASSERT_NE(p.editor(), nullptr);
    EXPECT_EQ(p.width, 317);
    EXPECT_EQ(p.height, 198);
    const Editor::Controls& c = p.c();
    // The knob and the field of one parameter have different tags but must show the same value, so
    // a row pair such as tags 7 and 8 fails if only one of them is filled at opening. The values
    // are normalised: pan 0.0 is hard left, which the field writes as -100%, and pan 1.0 is hard
    // right.
    const struct { CControl* control; CRect rect; int tag; float value; } rows[] = {
        {c.feedbackKnob, {13, 155, 55, 197}, 1, 0.5f},    {c.pan1Knob, {63, 155, 105, 197}, 3, 0.0f},
        {c.pan2Knob, {113, 155, 155, 197}, 5, 1.0f},      {c.time1Knob, {173, 155, 215, 197}, 7, kTime500},
        {c.time2Knob, {227, 155, 269, 197}, 9, kTime500}, {c.tmpSync1Knob, {237, 50, 259, 72}, 13, 0.0f},
        {c.tmpSync2Knob, {237, 103, 259, 125}, 15, 0.0f}, {c.mixSlider, {297, 51, 309, 192}, 17, 0.5f},
        {c.feedbackField, {10, 140, 57, 152}, 2, 0.5f},   {c.pan1Field, {60, 140, 107, 152}, 4, 0.0f},
        {c.pan2Field, {110, 140, 157, 152}, 6, 1.0f},     {c.time1Field, {170, 140, 206, 152}, 8, kTime500},
        {c.time2Field, {224, 140, 260, 152}, 10, kTime500}, {c.tmpSync1Field, {224, 35, 271, 47}, 14, 0.0f},
        {c.tmpSync2Field, {224, 87, 271, 99}, 16, 0.0f},  {c.mixField, {289, 35, 316, 48}, 18, 0.5f},
        {c.switch1, {206, 141, 217, 152}, 19, 0.0f},      {c.switch2, {260, 141, 271, 152}, 20, 0.0f},
    };
    for (const auto& r : rows) {
        ASSERT_NE(r.control, nullptr) << r.tag;
        EXPECT_EQ(r.control->getSize(), r.rect) << r.tag;
        EXPECT_EQ(r.control->getTag(), r.tag);
        EXPECT_NEAR(r.control->getValue(), r.value, 1e-5) << r.tag;
        EXPECT_TRUE(p.shown(r.control)) << r.tag;
    }
    EXPECT_FLOAT_EQ(c.time1Knob->getWheelInc(), 0.05f);
    EXPECT_FLOAT_EQ(c.time2Knob->getWheelInc(), 0.05f);
    EXPECT_FLOAT_EQ(c.pan2Knob->getDefaultValue(), 1.0f);
    EXPECT_EQ(p.text(c.pan1Field), "-100%");
    EXPECT_EQ(p.text(c.time1Field), "500ms");
    EXPECT_EQ(p.text(c.tmpSync2Field), "1 x");
    EXPECT_EQ(p.text(c.mixField), "50%");
    // Both echoes run free: the menus wait outside, the multipliers take no mouse.
    for (COptionMenu* menu : {c.menu1, c.menu2}) {
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(p.shown(menu));
        // The count takes in the separators. The note value runs from 0 to 17, so 18 of the 20
        // entries can be chosen, and getCurrent with false skips the separators to give the note
        // value itself.
        EXPECT_EQ(menu->getNbEntries(), 20);
        EXPECT_EQ(menu->getCurrent(nullptr, false), 2);   // "1/4"
    }
    // Each menu has exactly the rectangle of its time field, because the two replace each other in
    // the frame when the echo's sync is switched.
    EXPECT_EQ(c.menu1->getSize(), CRect(170, 140, 206, 152));
    EXPECT_EQ(c.menu2->getSize(), CRect(224, 140, 260, 152));
    EXPECT_FALSE(c.tmpSync1Knob->getMouseEnabled());
    EXPECT_FALSE(c.tmpSync2Field->getMouseEnabled());
    ASSERT_NE(c.display, nullptr);
    EXPECT_EQ(c.display->getSize(), CRect(17, 31, 199, 114));
    EXPECT_TRUE(p.shown(c.display));
    EXPECT_EQ(c.display->getCurveStyle(), 0);
    EXPECT_FLOAT_EQ(c.display->getFeedback(), 50);
    EXPECT_FLOAT_EQ(c.display->getPan1(), -100);
    EXPECT_FLOAT_EQ(c.display->getPan2(), 100);
    EXPECT_FLOAT_EQ(c.display->getTempoMulti1(), 1);
    ASSERT_NE(p.editor()->getAboutBox(), nullptr);
    EXPECT_EQ(p.editor()->getAboutBox()->getSize(), CRect(11, 7, 126, 25));
    // The multiplier knob shows the background under it.
    EXPECT_EQ(c.tmpSync1Knob->getBackground(), p.editor()->getBitmaps().getBackgroundBitmap());
}

// Follows one open editor through a long chain of host changes, so the steps depend on each other:
// a value that is stored but not shown at one step is expected to appear at a later one. The
// changes come from the test's own thread and show at once, without an idle call.
TEST(TwindelayEditor, HostValuesMoveTheControls) {
    Twin p;
    const Editor::Controls& c = p.c();
    p.fx->host.setParameter(kFeedback, 1.0f);
    EXPECT_FLOAT_EQ(c.feedbackKnob->getValue(), 1.0f);
    EXPECT_EQ(p.text(c.feedbackField), "100%");
    EXPECT_FLOAT_EQ(c.display->getFeedback(), 100);
    // Pan in percent is 200 x value - 100, so 0.25 gives -50.
    p.fx->host.setParameter(kPan1, 0.25f);
    EXPECT_EQ(p.text(c.pan1Field), "-50%");
    EXPECT_FLOAT_EQ(c.display->getPan1(), -50);
    p.fx->host.setParameter(kPan2, 0.4975f);   // -0.5 %: rounded away from zero
    EXPECT_EQ(p.text(c.pan2Field), "-1%");
    p.fx->host.setParameter(kMix, 0.3f);
    EXPECT_FLOAT_EQ(c.mixSlider->getValue(), 0.3f);
    // Free times: knob, field and the tap's multiplier (1000 ms is 1, 1010 ms is 2).
    const float t1010 = (1010.0f - 0.001f) / (9999.0f - 0.001f);
    p.fx->host.setParameter(kTime1, t1010);
    EXPECT_FLOAT_EQ(c.time1Knob->getValue(), t1010);
    EXPECT_EQ(p.text(c.time1Field), "1010ms");
    EXPECT_FLOAT_EQ(c.display->getTempoMulti1(), 2);
    p.fx->host.setParameter(kTime2, (1000.0f - 0.001f) / (9999.0f - 0.001f));
    EXPECT_FLOAT_EQ(c.display->getTempoMulti2(), 1);
    p.fx->host.setParameter(kTmpSync1, 1.0f / 9);     // free: the effect does not tell the editor
    EXPECT_EQ(p.text(c.tmpSync1Field), "1 x");
    p.fx->host.setParameter(kSyncBeat1, 9.0f / 17);   // free: nothing in the window
    EXPECT_EQ(c.menu1->getCurrent(nullptr, false), 2);
    EXPECT_FLOAT_EQ(c.time1Knob->getValue(), t1010);

    // Echo 1 synced: its menu takes the time field's place; echo 2 stays free.
    p.fx->host.setParameter(kSwitch1, 1.0f);
    // Switching sync on brings out the two values that were set silently above: note value 9 in
    // the menu and the knob, and multiplier 2 in its field. An editor that copied only the switch
    // would still show note value 2 and "1 x".
    EXPECT_FLOAT_EQ(c.switch1->getValue(), 1.0f);
    EXPECT_TRUE(p.shown(c.menu1));
    EXPECT_FALSE(p.shown(c.time1Field));
    EXPECT_FALSE(p.shown(c.menu2));
    EXPECT_TRUE(p.shown(c.time2Field));
    EXPECT_EQ(c.menu1->getCurrent(nullptr, false), 9);
    // The time knob serves two parameters. While the echo is free it shows the time, and while it
    // is synced it shows the note value, here 9 of 17.
    EXPECT_FLOAT_EQ(c.time1Knob->getValue(), 9.0f / 17);
    EXPECT_TRUE(c.tmpSync1Knob->getMouseEnabled());
    EXPECT_TRUE(c.tmpSync1Field->getMouseEnabled());
    EXPECT_EQ(p.text(c.tmpSync1Field), "2 x");   // the multiplier shows once it counts
    EXPECT_FALSE(c.tmpSync2Knob->getMouseEnabled());
    // The effect still stores this time although the window ignores it. The last block of the test
    // relies on that, when 0.9 returns to the knob.
    p.fx->host.setParameter(kTime1, 0.9f);   // synced: nothing in the window
    EXPECT_FLOAT_EQ(c.time1Knob->getValue(), 9.0f / 17);
    EXPECT_EQ(p.text(c.time1Field), "1010ms");
    p.fx->host.setParameter(kSyncBeat1, 3.0f / 17);
    EXPECT_EQ(c.menu1->getCurrent(nullptr, false), 3);
    EXPECT_FLOAT_EQ(c.time1Knob->getValue(), 3.0f / 17);
    // Multipliers make the sync length and the tap's place.
    p.fx->host.setParameter(kTmpSync1, 3.0f / 9);
    EXPECT_EQ(p.text(c.tmpSync1Field), "4 x");
    // The sync length is the whole multiplier times the note value's table entry. The multiplier
    // is 1 + 9 x value, so 3/9 gives 4 and 1.0 gives 10.
    EXPECT_FLOAT_EQ(p.table()->showParamValue(kSyncLength1), 4 * tempo::tempoValueTab[3]);
    EXPECT_FLOAT_EQ(c.display->getTempoMulti1(), 4);
    p.fx->host.setParameter(kSwitch2, 1.0f);
    p.fx->host.setParameter(kSyncBeat2, 12.0f / 17);
    EXPECT_EQ(c.menu2->getCurrent(nullptr, false), 12);
    EXPECT_FLOAT_EQ(c.time2Knob->getValue(), 12.0f / 17);
    p.fx->host.setParameter(kTmpSync2, 1.0f);
    EXPECT_FLOAT_EQ(p.table()->showParamValue(kSyncLength2), 10 * tempo::tempoValueTab[12]);
    EXPECT_FLOAT_EQ(c.display->getTempoMulti2(), 10);

    // Off again: the free time is back.
    p.fx->host.setParameter(kSwitch1, 0.0f);
    EXPECT_TRUE(p.shown(c.time1Field));
    EXPECT_FALSE(p.shown(c.menu1));
    EXPECT_NEAR(c.time1Knob->getValue(), 0.9f, 1e-6);
    // The tap goes back to counting started seconds of the free time: 0.9 is about 8999.1 ms,
    // which lies in the ninth second.
    EXPECT_FLOAT_EQ(c.display->getTempoMulti1(), 9);   // 8999 ms
}

TEST(TwindelayEditor, AutomationFromTheAudioThreadShowsAtTheNextIdle) {
    Twin p;
    // Joining the thread before the first check makes the result certain: the change has been
    // made, yet the window must not have moved, since controls are only touched from the idle call
    // on the editor's own thread.
    std::thread audio([&p] { p.fx->host.setParameter(kSwitch2, 1.0f); });
    audio.join();
    EXPECT_FALSE(p.shown(p.c().menu2));
    p.idle();
    EXPECT_TRUE(p.shown(p.c().menu2));
    EXPECT_FALSE(p.shown(p.c().time2Field));
}

TEST(TwindelayEditor, ControlsReachTheirParameters) {
    Twin p;
    const Editor::Controls& c = p.c();
    // The order of the rows matters. The time controls come while both echoes are still free, and
    // the two switches come last, which leaves both echoes synced for the tables below. Moving a
    // switch up would send the later time rows to the note values.
    const struct { CControl* control; float value; int32_t index; } free[] = {
        {c.feedbackKnob, 0.25f, kFeedback}, {c.feedbackField, 0.75f, kFeedback}, {c.pan1Knob, 0.4f, kPan1},
        {c.pan1Field, 0.6f, kPan1},         {c.pan2Knob, 0.8f, kPan2},           {c.pan2Field, 0.2f, kPan2},
        {c.time1Knob, 0.3f, kTime1},        {c.time1Field, 0.1f, kTime1},        {c.time2Knob, 0.3f, kTime2},
        {c.time2Field, 0.2f, kTime2},       {c.tmpSync1Knob, 0.5f, kTmpSync1},   {c.tmpSync1Field, 1.0f, kTmpSync1},
        {c.tmpSync2Knob, 0.5f, kTmpSync2},  {c.tmpSync2Field, 1.0f, kTmpSync2},  {c.mixSlider, 0.1f, kMix},
        {c.mixField, 0.2f, kMix},           {c.switch1, 1.0f, kSwitch1},         {c.switch2, 1.0f, kSwitch2},
    };
    for (const auto& r : free) {
        p.fx->host.calls.clear();
        // setValue alone reaches nobody; valueChanged is what carries the value to the effect. The
        // value sent is compared with what the control holds afterwards, and the list of indexes
        // must have exactly one entry, so a control that also moved a neighbouring parameter would
        // fail.
        r.control->setValue(r.value);
        p.editor()->valueChanged(p.context(), r.control);
        EXPECT_NEAR(p.automated(r.index), r.control->getValue(), 1e-6) << r.control->getTag();
        EXPECT_EQ(p.automatedIndexes(), std::vector<int32_t>{r.index}) << r.control->getTag();
    }
    // Both echoes are synced now: the time controls stand for the note values.
    const struct { CControl* control; int32_t index; } synced[] = {
        {c.time1Knob, kSyncBeat1}, {c.time1Field, kSyncBeat1}, {c.time2Knob, kSyncBeat2}, {c.time2Field, kSyncBeat2}};
    for (const auto& r : synced) {
        p.fx->host.calls.clear();
        r.control->setValue(0.5f);
        p.editor()->valueChanged(p.context(), r.control);
        EXPECT_EQ(p.automatedIndexes(), std::vector<int32_t>{r.index}) << r.control->getTag();
    }
    // A menu's choice, indexed without separators, goes out as the note value.
    for (COptionMenu* menu : {c.menu1, c.menu2}) {
        p.fx->host.calls.clear();
        // Position 10 counts separators and one of them lies before it, so the choice is note
        // value 9 and the host gets 9/17. Sending the raw position would pick the next note value.
        ASSERT_TRUE(menu->setCurrent(10, true));   // "1/8 T"
        p.editor()->valueChanged(p.context(), menu);
        const int32_t index = menu == c.menu1 ? kSyncBeat1 : kSyncBeat2;
        EXPECT_EQ(p.table()->showParamValue(index), 9.0f);
        EXPECT_FLOAT_EQ(p.automated(index), 9.0f / 17);
    }
    p.fx->host.calls.clear();
    // The about box reaches the same valueChanged but has no parameter, so nothing may go to the
    // host.
    p.editor()->valueChanged(p.context(), p.editor()->getAboutBox());
    EXPECT_TRUE(p.automations().empty());
}

TEST(TwindelayEditor, TheTapDisplaySendsPanAndTimeOfTheEchoItsYPicks) {
    Twin p;
    TwGraphics* d = p.c().display;
    // A y above 0.5 picks echo 1 and the rest picks echo 2. Pan is 2 - 2y for echo 1 and 1 - 2y
    // for echo 2: 0.501 gives 0.998, while 0.5 already belongs to echo 2 and gives 0.0. The time
    // value is tapTime(x), so 0.02 gives 0.04 and 0.96 is held at 1. A synced echo sends the same
    // number to its multiplier instead of its time.
    const struct { float x, y; bool sync1, sync2; int32_t pan, time; float panValue, timeValue; } rows[] = {
        {0.5f, 0.75f, false, false, kPan1, kTime1, 0.5f, 0.55f},
        {0.5f, 0.501f, false, false, kPan1, kTime1, 0.998f, 0.55f},
        {0.02f, 0.25f, false, false, kPan2, kTime2, 0.5f, 0.04f},
        {0.5f, 0.75f, true, false, kPan1, kTmpSync1, 0.5f, 0.55f},
        {0.96f, 0.5f, false, true, kPan2, kTmpSync2, 0.0f, 1.0f},
    };
    for (const auto& r : rows) {
        p.fx->host.setParameter(kSwitch1, r.sync1 ? 1.0f : 0.0f);
        p.fx->host.setParameter(kSwitch2, r.sync2 ? 1.0f : 0.0f);
        // Cleared after the switches are set, so that only the display's own two values are
        // counted.
        p.fx->host.calls.clear();
        d->setValueX(r.x);
        d->setValueY(r.y);
        p.editor()->valueChanged(p.context(), d);
        EXPECT_EQ(p.automatedIndexes(), (std::vector<int32_t>{r.pan, r.time})) << r.x << " " << r.y;
        EXPECT_NEAR(p.automated(r.pan), r.panValue, 1e-6) << r.y;
        EXPECT_NEAR(p.automated(r.time), r.timeValue, 1e-6) << r.x;
    }
}

TEST(TwindelayEditor, FullFeedbackDrawsTwentyFullRepeats) {
    Twin p;
    p.fx->host.setParameter(kFeedback, 1.0f);
    p.fx->host.setParameter(kPan1, 0.5f);   // tap 1 is 32 pixels long
    p.draw();
    const uint32_t tap1 = effecttest::rgba(kTap1Color);
    for (int k = 1; k <= 20; ++k) {
        int lit = 0;
        // Repeat k stands in column 9k, and a centred tap 1 covers display rows 9 to 40. All 32
        // pixels must have the tap's colour, so a repeat that shrank by a single pixel would fail.
        for (int v = 9; v < 9 + 32; ++v) lit += p.pixel(Twin::inDisplay(9 * k, v).h, Twin::inDisplay(9 * k, v).v) == tap1;
        EXPECT_EQ(lit, 32) << k;
    }
    // No feedback: one repeat, and the second column is empty.
    p.fx->host.setParameter(kFeedback, 0.0f);
    p.draw();
    int lit = 0;
    // Column 18 is where the second repeat would stand.
    for (int v = 9; v < 9 + 32; ++v) lit += p.pixel(Twin::inDisplay(18, v).h, Twin::inDisplay(18, v).v) == tap1;
    EXPECT_EQ(lit, 0);
}

TEST(TwindelayEditor, ADragAcrossTheMiddleKeepsEditingEchoOne) {
    Twin p;
    // The press at row 20 is in the upper half and so picks echo 1 for the whole drag. Rows 70 and
    // 82 lie in the lower half, where y is held at 0.501, and the pan ends at 2 - 2 x 0.501 =
    // 0.998.
    p.drag(Twin::inDisplay(91, 20), {Twin::inDisplay(95, 40), Twin::inDisplay(100, 70), Twin::inDisplay(100, 82)});
    EXPECT_NEAR(p.c().display->getValueY(), 0.501f, 1e-6);
    EXPECT_NEAR(p.automated(kPan1), 0.998f, 1e-6);
    // automated() gives NaN for a parameter that was not automated, so these two lines show that
    // echo 2 was left alone at every step of the drag.
    EXPECT_TRUE(std::isnan(p.automated(kPan2)));
    EXPECT_TRUE(std::isnan(p.automated(kTime2)));
    EXPECT_NEAR(p.automated(kTime1), tapTime(100.0f / 182), 1e-6);
    // The older framework announces no gesture for it: the display has no edit tags.
    EXPECT_TRUE(p.gestures().empty());
}

TEST(TwindelayEditor, SyncedEchoDraggedSidewaysChangesItsMultiplier) {
    Twin p;
    p.fx->host.setParameter(kSwitch1, 1.0f);
    p.fx->host.calls.clear();
    // The row stays at 20, so only the sideways move counts. It ends at x = 120/182, about 0.659,
    // which tapTime turns into about 0.709 of the multiplier's range.
    p.drag(Twin::inDisplay(10, 20), {Twin::inDisplay(60, 20), Twin::inDisplay(120, 20)});
    EXPECT_TRUE(std::isnan(p.automated(kTime1)));
    EXPECT_NEAR(p.automated(kTmpSync1), tapTime(120.0f / 182), 1e-6);
    // The knob must still show the note value; a drag that wrote its x into the time knob would be
    // caught here.
    EXPECT_FLOAT_EQ(p.c().time1Knob->getValue(), p.table()->showParamValueZOV(kSyncBeat1));
}

TEST(TwindelayEditor, AltKeepsTheTimeAndControlThePan) {
    Twin p;
    const float time1 = p.table()->showParamValueZOV(kTime1);
    p.drag(Twin::inDisplay(30, 10), {Twin::inDisplay(150, 30)}, kZovModOption);
    EXPECT_TRUE(std::isnan(p.automated(kTime1)));
    // The drag ends at row 30, so y is 1 - 30/83, about 0.639, and the pan about 0.723. The
    // sideways move from 30 to 150 must leave no trace in the time.
    EXPECT_NEAR(p.automated(kPan1), 2 - 2 * (1 - 30.0f / 83), 1e-6);
    EXPECT_FLOAT_EQ(p.table()->showParamValueZOV(kTime1), time1);
    // Control: only the time, of the echo pressed (the lower one here), its pan untouched.
    p.fx->host.calls.clear();
    const float pan2 = p.table()->showParamValueZOV(kPan2);
    // The pointer is released at row 5, in the upper half, yet the time goes to echo 2, because
    // the press at row 70 chose the echo.
    p.drag(Twin::inDisplay(30, 70), {Twin::inDisplay(120, 5)}, kZovModCommand);
    EXPECT_TRUE(std::isnan(p.automated(kPan1)));
    EXPECT_TRUE(std::isnan(p.automated(kPan2)));
    EXPECT_NEAR(p.automated(kTime2), tapTime(120.0f / 182), 1e-6);
    EXPECT_FLOAT_EQ(p.table()->showParamValueZOV(kPan2), pan2);
}

TEST(TwindelayEditor, GesturesNameTheParameterOfTheTag) {
    Twin p;
    // The older frame passes the control's tag; the effect names the tag's parameter.
    p.drag({34, 185}, {{34, 175}});   // the feedback knob, tag 1
    // The numbers are parameter indexes and not tags: tag 1 is parameter 0, the feedback.
    EXPECT_EQ(p.gestures(), (std::vector<std::string>{"begin 0", "end 0"}));
    EXPECT_FALSE(std::isnan(p.automated(kFeedback)));
    p.fx->host.calls.clear();
    p.drag({248, 185}, {{248, 175}});   // the time 2 knob, free
    EXPECT_EQ(p.gestures(), (std::vector<std::string>{"begin 7", "end 7"}));
    p.fx->host.setParameter(kSwitch2, 1.0f);
    p.fx->host.calls.clear();
    p.drag({248, 185}, {{248, 175}});   // synced
    // The same knob with the same tag now names parameter 9, the second note value, where it named
    // 7, the second time, before. The index therefore has to be looked up from the switch's state
    // when the gesture starts, or the host would record the wrong lane.
    EXPECT_EQ(p.gestures(), (std::vector<std::string>{"begin 9", "end 9"}));
    // Its on/off buttons announce none.
    p.fx->host.calls.clear();
    p.at(211, 146);
    p.click();
    EXPECT_TRUE(p.gestures().empty());
    EXPECT_EQ(p.table()->showParamValue(kSwitch1), 1.0f);
}

TEST(TwindelayEditor, OpensClosesAndReopens) {
    Twin p;
    for (int round = 0; round < 3; ++round) {
        p.close();
        EXPECT_FALSE(p.editor()->isOpen());
        // Closing must clear the pointers to the controls, since parameters are set in the next
        // lines while no control exists.
        EXPECT_EQ(p.c().display, nullptr);
        // Changed while the editor is closed, so opening has to build the layout from the effect's
        // values and not from what was last shown. Rounds 0 and 2 sync echo 2, round 1 syncs echo
        // 1.
        p.fx->host.setParameter(kSwitch1, round % 2 ? 1.0f : 0.0f);
        p.fx->host.setParameter(kSwitch2, round % 2 ? 0.0f : 1.0f);
        ASSERT_TRUE(p.open());
        EXPECT_EQ(p.shown(p.c().menu1), round % 2 == 1);
        EXPECT_EQ(p.shown(p.c().time1Field), round % 2 == 0);
        EXPECT_EQ(p.shown(p.c().menu2), round % 2 == 0);
        if (round % 2) {
            // The first note value was never changed here, so it is still the default "1/4", index
            // 2 of 17.
            EXPECT_FLOAT_EQ(p.c().time1Knob->getValue(), 2.0f / 17);
        }
        p.draw();
    }
    p.close();
    // Without a parent window the opening is refused with 0.
    EXPECT_EQ(p.fx->host.dispatch(effEditOpen, 0, 0, nullptr), 0);
}

TEST(TwindelayEditor, EffectGoesWithItsEditorOpen) {
    Twin p;
    p.fx->host.setParameter(kSwitch2, 1.0f);   // the second time field is out of the frame
    ASSERT_FALSE(p.shown(p.c().time2Field));
    ASSERT_TRUE(p.shown(p.c().menu2));
    // The effect works while its editor is open.
    effecttest::StereoBuffer in = effecttest::testSignal(2048), out(2048);
    p.fx->run(in, out, false);
    EXPECT_GT(effecttest::peakOf(out), 0.05f);
    EXPECT_LT(effecttest::peakOf(out), 4.0f);
    // The effect goes first, with the editor still open and one field outside the frame. There is
    // nothing to compare afterwards; the test passes when the teardown runs through. Resetting fx
    // here also means that the harness's own end finds no effect left.
    p.fx->host.close();
    p.fx.reset();
}

}}  // namespace
