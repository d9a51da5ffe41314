// The phaser's editor on the headless surface, opened through the host's editor opcodes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "effects/framework/gui/CCurve.h"
#include "effects/phaser/SorvaneDelayPlugIn.h"
#include "effects/shared/TempoSync.h"
#include "effects/shared/testing/EditorHarness.h"

namespace { namespace LUMETRA_UNIT {

using namespace phaser;
using Editor = SorvaneDelayEditor;

// Constructing one already opens the editor, so a test can use its controls straight away. Calls
// to the host go through p.fx->host, and p.c() gives the editor's current controls.
struct Phaser : effecttest::EditorHarness<SorvaneDelayPlugIn, SorvaneDelayEditor> {
    Phaser() : EditorHarness(PHASER_BUNDLE) {}
};

// The rate parameter maps 0..1 onto 0.1..5.0 Hz, so this is about 0.1837.
constexpr float kRateOne = (1.0f - 0.1f) / 4.9f;   // 1 Hz

TEST(PhaserEditor, OpensWithEveryControlAtItsRectangleAndTheHostsValues) {
    Phaser p;
    ASSERT_NE(p.editor(), nullptr);
    EXPECT_EQ(p.width, 301);
    EXPECT_EQ(p.height, 198);
    ASSERT_NE(p.frame(), nullptr);
    const Editor::Controls& c = p.c();
    // Values are normalised to 0..1. The tags are the editor's own numbering and not parameter
    // indexes: the rate knob has tag 7, but its gestures name parameter 3.
    const struct { CControl* control; CRect rect; int tag; float value; } rows[] = {
        {c.feedbackKnob, {13, 155, 55, 197}, 1, 0.5f},   {c.stereoKnob, {63, 155, 105, 197}, 3, 0.5f},
        {c.rateKnob, {113, 155, 155, 197}, 7, kRateOne}, {c.tmpSyncKnob, {163, 155, 205, 197}, 9, 0.0f},
        {c.mixSlider, {282, 52, 294, 193}, 11, 0.5f},    {c.outputSlider, {242, 52, 254, 193}, 13, 1.0f},
        {c.feedbackField, {10, 140, 57, 152}, 2, 0.5f},  {c.stereoField, {60, 140, 107, 152}, 4, 0.5f},
        {c.rateField, {110, 140, 141, 152}, 8, kRateOne}, {c.tmpSyncField, {160, 140, 207, 152}, 10, 0.0f},
        {c.mixField, {273, 36, 300, 49}, 12, 0.5f},      {c.outputField, {233, 36, 260, 49}, 14, 1.0f},
        {c.syncSwitch, {146, 141, 157, 152}, 5, 0.0f},   {c.display, {11, 43, 212, 115}, 15, 0.0f},
        {c.stereoBar, {12, 32, 211, 40}, 16, 0.5f},
    };
    for (const auto& r : rows) {
        ASSERT_NE(r.control, nullptr) << r.tag;
        EXPECT_EQ(r.control->getSize(), r.rect) << r.tag;
        EXPECT_EQ(r.control->getTag(), r.tag);
        EXPECT_NEAR(r.control->getValue(), r.value, 1e-5) << r.tag;
        EXPECT_TRUE(p.shown(r.control)) << r.tag;
        EXPECT_EQ(r.control->getListener(), static_cast<CControlListener*>(p.editor()));
    }
    // Knobs and faders reset to the declared defaults.
    EXPECT_NEAR(c.rateKnob->getDefaultValue(), kRateOne, 1e-5);
    EXPECT_FLOAT_EQ(c.outputSlider->getDefaultValue(), 1.0f);
    EXPECT_FLOAT_EQ(c.rateKnob->getWheelInc(), 0.05f);
    EXPECT_EQ(p.text(c.feedbackField), "50%");
    EXPECT_EQ(p.text(c.rateField), "1.0Hz");
    EXPECT_EQ(p.text(c.tmpSyncField), "1 x");
    EXPECT_EQ(p.text(c.outputField), "100%");
    EXPECT_EQ(c.feedbackField->getFont(), 6);
    // Free running: the note-value menu waits outside the frame, the multiplier takes no mouse.
    ASSERT_NE(c.noteMenu, nullptr);
    // The menu has the same rectangle as the rate field, so the two must take turns in the frame.
    EXPECT_EQ(c.noteMenu->getSize(), CRect(110, 140, 141, 152));
    EXPECT_FALSE(p.shown(c.noteMenu));
    EXPECT_EQ(c.noteMenu->getNbEntries(), 20);
    EXPECT_EQ(c.noteMenu->getStyle(), 1536);
    EXPECT_FALSE(c.tmpSyncKnob->getMouseEnabled());
    EXPECT_FALSE(c.tmpSyncField->getMouseEnabled());
    // The display is a two-way control: x stands for the rate, or for the note value while synced,
    // and y for the feedback.
    EXPECT_NEAR(c.display->getValueX(), kRateOne, 1e-5);
    EXPECT_FLOAT_EQ(c.display->getValueY(), 0.5f);
    EXPECT_EQ(c.display->getCurveStyle(), 3);
    EXPECT_EQ(c.display->getCurveColor(1).green, 227);
    ASSERT_NE(p.editor()->getAboutBox(), nullptr);
    EXPECT_EQ(p.editor()->getAboutBox()->getSize(), CRect(14, 6, 76, 22));
    EXPECT_STREQ(p.editor()->getAboutBox()->getVersionText(), "Version:  1.0");
}

TEST(PhaserEditor, HostValuesMoveTheControls) {
    Phaser p;
    const Editor::Controls& c = p.c();
    // These calls come from the window's own thread, so the controls follow at once and no idle is
    // needed, unlike automation from another thread.
    p.fx->host.setParameter(kFeedback, 0.3f);
    EXPECT_FLOAT_EQ(c.feedbackKnob->getValue(), 0.3f);
    EXPECT_EQ(p.text(c.feedbackField), "30%");
    EXPECT_FLOAT_EQ(c.display->getValueY(), 0.3f);
    p.fx->host.setParameter(kStereo, 0.7f);
    EXPECT_FLOAT_EQ(c.stereoKnob->getValue(), 0.7f);
    EXPECT_EQ(p.text(c.stereoField), "70%");
    EXPECT_FLOAT_EQ(c.stereoBar->getValue(), 0.7f);
    p.fx->host.setParameter(kRate, 0.5f);
    EXPECT_FLOAT_EQ(c.rateKnob->getValue(), 0.5f);
    // 0.1 + 0.5 * 4.9 = 2.55 Hz, which the field shows with one decimal.
    EXPECT_EQ(p.text(c.rateField), "2.5Hz");
    EXPECT_FLOAT_EQ(c.display->getValueX(), 0.5f);
    // Notes are sent as beat / 17 because the 18 beats are numbered 0 to 17; this one is beat 9,
    // "1/8 T".
    p.fx->host.setParameter(kSyncBeat, 9.0f / 17);   // not synced: nothing in the window
    EXPECT_FLOAT_EQ(c.rateKnob->getValue(), 0.5f);
    EXPECT_EQ(c.noteMenu->getCurrent(nullptr, false), 0);
    p.fx->host.setParameter(kTmpSync, 1.0f);   // the effect tells the editor only while synced
    EXPECT_FLOAT_EQ(c.tmpSyncKnob->getValue(), 0.0f);
    // The table takes the change even though the window does not show it. The multiplier is 1 + 9
    // * value, so 1.0 means 10, and 10 times the third of a beat of "1/8 T" is about 3.33.
    EXPECT_FLOAT_EQ(p.table()->showParamValue(kSyncLength), 10 * tempo::tempoValueTab[9]);
    p.fx->host.setParameter(kOutput, 0.2f);
    EXPECT_FLOAT_EQ(c.outputSlider->getValue(), 0.2f);
    EXPECT_EQ(p.text(c.outputField), "20%");
    p.fx->host.setParameter(kMix, 0.9f);
    EXPECT_FLOAT_EQ(c.mixSlider->getValue(), 0.9f);
    EXPECT_EQ(p.text(c.mixField), "90%");

    // Sync on: the menu takes the rate field's place and the rate knob shows the note value.
    p.fx->host.setParameter(kSwitch, 1.0f);
    EXPECT_FLOAT_EQ(c.syncSwitch->getValue(), 1.0f);
    EXPECT_TRUE(p.shown(c.noteMenu));
    EXPECT_FALSE(p.shown(c.rateField));
    EXPECT_EQ(c.noteMenu->getCurrent(nullptr, false), 9);
    EXPECT_FLOAT_EQ(c.rateKnob->getValue(), 9.0f / 17);
    EXPECT_FLOAT_EQ(c.display->getValueX(), 9.0f / 17);
    EXPECT_TRUE(c.tmpSyncKnob->getMouseEnabled());
    EXPECT_TRUE(c.tmpSyncField->getMouseEnabled());
    // The multiplier set while free shows once it counts.
    EXPECT_FLOAT_EQ(c.tmpSyncKnob->getValue(), 1.0f);
    EXPECT_EQ(p.text(c.tmpSyncField), "10 x");
    // 1 + 9 * 4/9 = 5, so the sync length falls from 10 to 5 times the note value.
    p.fx->host.setParameter(kTmpSync, 4.0f / 9);
    EXPECT_FLOAT_EQ(c.tmpSyncKnob->getValue(), 4.0f / 9);
    EXPECT_EQ(p.text(c.tmpSyncField), "5 x");
    EXPECT_FLOAT_EQ(p.table()->showParamValue(kSyncLength), 5 * tempo::tempoValueTab[9]);
    // The free rate is stored but stays hidden: the field keeps its old text until the switch goes
    // off, and then shows 0.1 + 0.9 * 4.9 = 4.51 Hz as 4.5Hz.
    p.fx->host.setParameter(kRate, 0.9f);   // synced: nothing in the window
    EXPECT_FLOAT_EQ(c.rateKnob->getValue(), 9.0f / 17);
    EXPECT_EQ(p.text(c.rateField), "2.5Hz");
    p.fx->host.setParameter(kSyncBeat, 2.0f / 17);
    EXPECT_EQ(c.noteMenu->getCurrent(nullptr, false), 2);
    EXPECT_FLOAT_EQ(c.rateKnob->getValue(), 2.0f / 17);
    EXPECT_FLOAT_EQ(p.table()->showParamValue(kSyncLength), 5 * tempo::tempoValueTab[2]);

    // Off again: the rate field is back with the free rate.
    p.fx->host.setParameter(kSwitch, 0.0f);
    EXPECT_TRUE(p.shown(c.rateField));
    EXPECT_FALSE(p.shown(c.noteMenu));
    EXPECT_NEAR(c.rateKnob->getValue(), 0.9f, 1e-6);
    EXPECT_EQ(p.text(c.rateField), "4.5Hz");
    EXPECT_FALSE(c.tmpSyncKnob->getMouseEnabled());
}

TEST(PhaserEditor, AutomationFromTheAudioThreadShowsAtTheNextIdle) {
    Phaser p;
    const Editor::Controls& c = p.c();
    std::thread audio([&p] {
        p.fx->host.setParameter(kSwitch, 1.0f);
        p.fx->host.setParameter(kFeedback, 0.2f);
    });
    // Joining first makes sure both changes have arrived, so a window that is still unchanged
    // means they were deferred and not merely late.
    audio.join();
    // The window is left alone off its thread ...
    EXPECT_FALSE(p.shown(c.noteMenu));
    EXPECT_FLOAT_EQ(c.feedbackKnob->getValue(), 0.5f);
    // ... and shows both at its next idle.
    p.idle();
    EXPECT_TRUE(p.shown(c.noteMenu));
    EXPECT_FALSE(p.shown(c.rateField));
    EXPECT_FLOAT_EQ(c.feedbackKnob->getValue(), 0.2f);
    EXPECT_EQ(p.text(c.feedbackField), "20%");
}

TEST(PhaserEditor, ControlsReachTheirParameters) {
    Phaser p;
    const Editor::Controls& c = p.c();
    // The sync switch has to stay the last row. It turns sync on, and from then on the rate knob
    // and field would send the note value instead of the rate.
    const struct { CControl* control; float value; int32_t index; } free[] = {
        {c.feedbackKnob, 0.25f, kFeedback}, {c.feedbackField, 0.75f, kFeedback}, {c.stereoKnob, 0.4f, kStereo},
        {c.stereoField, 0.6f, kStereo},     {c.stereoBar, 0.8f, kStereo},        {c.rateKnob, 0.3f, kRate},
        {c.rateField, 0.5f, kRate},         {c.tmpSyncKnob, 0.5f, kTmpSync},     {c.tmpSyncField, 1.0f, kTmpSync},
        {c.mixSlider, 0.1f, kMix},          {c.mixField, 0.2f, kMix},            {c.outputSlider, 0.3f, kOutput},
        {c.outputField, 0.4f, kOutput},     {c.syncSwitch, 1.0f, kSwitch},
    };
    for (const auto& r : free) {
        p.fx->host.calls.clear();
        r.control->setValue(r.value);
        p.editor()->valueChanged(p.context(), r.control);
        // The comparison uses the value the control holds after the edit, not the one in the row,
        // so host and control have to agree even if the edit moved the control.
        EXPECT_NEAR(p.automated(r.index), r.control->getValue(), 1e-6) << r.control->getTag();
        EXPECT_EQ(p.automatedIndexes(), std::vector<int32_t>{r.index}) << r.control->getTag();
    }
    // Now synced (the switch above): the rate controls stand for the note value.
    ASSERT_EQ(p.table()->showParamValue(kSwitch), 1.0f);
    for (CControl* rate : {static_cast<CControl*>(c.rateKnob), static_cast<CControl*>(c.rateField)}) {
        p.fx->host.calls.clear();
        // Only the index is checked here, as the field's 0.5 * 17 = 8.5 falls between two notes.
        rate->setValue(rate == c.rateField ? 0.5f : 5.0f / 17);
        p.editor()->valueChanged(p.context(), rate);
        EXPECT_EQ(p.automatedIndexes(), std::vector<int32_t>{kSyncBeat}) << rate->getTag();
    }
    // The display sends x to the rate (the note value while synced), then y to the feedback.
    p.fx->host.calls.clear();
    c.display->setValueX(0.4f);
    c.display->setValueY(0.6f);
    p.editor()->valueChanged(p.context(), c.display);
    EXPECT_EQ(p.automatedIndexes(), (std::vector<int32_t>{kSyncBeat, kFeedback}));
    // 0.4 * 17 = 6.8 is no whole note either, yet the host receives 0.4 just as the display sent
    // it.
    EXPECT_FLOAT_EQ(p.automated(kSyncBeat), 0.4f);
    EXPECT_FLOAT_EQ(p.automated(kFeedback), 0.6f);
    p.fx->host.setParameter(kSwitch, 0.0f);
    p.fx->host.calls.clear();
    p.editor()->valueChanged(p.context(), c.display);
    EXPECT_EQ(p.automatedIndexes(), (std::vector<int32_t>{kRate, kFeedback}));
    // The about box sends nothing.
    p.fx->host.calls.clear();
    p.editor()->valueChanged(p.context(), p.editor()->getAboutBox());
    EXPECT_TRUE(p.automations().empty());
}

TEST(PhaserEditor, GesturesNameTheParameterOfTheTag) {
    Phaser p;
    // The points are in window coordinates and must lie inside the control's rectangle; the
    // feedback knob covers x 13 to 55 and y 155 to 197. Dragging upwards raises the value.
    p.drag({34, 185}, {{34, 175}});   // the feedback knob
    EXPECT_EQ(p.gestures(), (std::vector<std::string>{"begin 0", "end 0"}));
    p.fx->host.calls.clear();
    p.drag({134, 185}, {{134, 175}});   // the rate knob, free
    EXPECT_EQ(p.gestures(), (std::vector<std::string>{"begin 3", "end 3"}));
    p.fx->host.setParameter(kSwitch, 1.0f);
    p.fx->host.calls.clear();
    // The longer drag of 35 pixels has to carry the knob past the first note, because beat 0 would
    // fail the check below.
    p.drag({134, 185}, {{134, 150}});   // synced: it moves through the note values
    EXPECT_EQ(p.gestures(), (std::vector<std::string>{"begin 4", "end 4"}));
    const float beat = p.table()->showParamValue(kSyncBeat);
    EXPECT_GT(beat, 0.0f);
    EXPECT_EQ(p.c().noteMenu->getCurrent(nullptr, false), tempo::beatIndex(beat));
    // The display's drag frames both of its parameters.
    p.fx->host.calls.clear();
    p.drag({100, 80}, {{120, 70}});
    // Both gestures begin before either ends, so the host sees one joint edit of the two
    // parameters. The feedback is named first here, although the display sends the rate's value
    // first.
    EXPECT_EQ(p.gestures(), (std::vector<std::string>{"begin 0", "begin 4", "end 0", "end 4"}));
}

TEST(PhaserEditor, ChoosingEighthTripletSendsBeatNine) {
    Phaser p;
    p.click();
    p.at(151, 146);   // the sync switch
    p.click();
    ASSERT_EQ(p.table()->showParamValue(kSwitch), 1.0f);
    ASSERT_TRUE(p.shown(p.c().noteMenu));
    p.fx->host.calls.clear();
    // "1/8 T" is item 10 of the pop-up, counting the separator before the triplets.
    p.surface->queuePopupAnswer({true, 1, 10});
    p.at(120, 146);
    p.click();
    ASSERT_EQ(p.surface->popupRecords.size(), 1u);
    EXPECT_EQ(p.surface->popupRecords[0].menus[0].second[10].text, "1/8 T");
    // The table holds the plain beat number, while the host is sent the normalised 9/17.
    EXPECT_EQ(p.table()->showParamValue(kSyncBeat), 9.0f);
    EXPECT_FLOAT_EQ(p.automated(kSyncBeat), 9.0f / 17);
    // The multiplier is still at its default of 1, so the length is the note value alone.
    EXPECT_FLOAT_EQ(p.table()->showParamValue(kSyncLength), tempo::tempoValueTab[9]);
    EXPECT_FLOAT_EQ(p.c().rateKnob->getValue(), 9.0f / 17);
}

TEST(PhaserEditor, NoFeedbackGivesFlatCurves) {
    Phaser p;
    const CMyCurve* display = p.c().display;
    const int width = display->getNumPoints();
    ASSERT_EQ(width, 201);
    // Full height from the bottom edge: a value of 1 would reach the top.
    p.fx->host.setParameter(kFeedback, 1.0f);
    const ModulationDisplay& m = p.editor()->modulation();
    // The display is 72 pixels high and points count upwards as negative. At the default 1 Hz the
    // speed is 0.3, so point 50 is -72 * sin²(1.5), about -71.6.
    for (int i : {10, 50, 120})
        EXPECT_FLOAT_EQ(display->getPoint(0, i), -72 * m.Envelope(i, 100, ModulationDisplay::speed(false, 1, 1)));
    // The last point rests on the bottom edge whatever the envelope gives: at index 200 that would
    // be sin²(6), about 0.08, not 0.
    EXPECT_EQ(display->getPoint(0, width - 1), 0.0f);
    p.fx->host.setParameter(kFeedback, 0.0f);
    for (int i = 0; i < width; ++i) {
        ASSERT_EQ(display->getPoint(0, i), 0.0f) << i;
        ASSERT_EQ(display->getPoint(1, i), 0.0f) << i;
    }
}

TEST(PhaserEditor, DrawsItsArtworkAndControls) {
    Phaser p;
    // Full feedback gives the sweep its greatest height, so in column 30 it stands well clear of
    // the bottom edge.
    p.fx->host.setParameter(kFeedback, 1.0f);
    p.draw();
    CBitmap* background = p.editor()->getBitmaps().getBackgroundBitmap();
    ASSERT_NE(background, nullptr);
    const auto* image = background->getImage();
    // The shift makes room for an opaque alpha byte, which puts the image colour in the same form
    // as p.pixel.
    const auto bg = [&](int x, int y) { return image->color(x, y).packed() << 8 | 0xFF; };
    // Both points lie outside the rectangles of the controls, so the artwork must show there
    // unchanged.
    EXPECT_EQ(p.pixel(3, 100), bg(3, 100));
    EXPECT_EQ(p.pixel(220, 120), bg(220, 120));
    // Somewhere in the display column 30 the white sweep is drawn.
    bool white = false;
    for (int y = 43; y < 115; ++y) white |= p.pixel(11 + 30, y) == 0xFFFFFFFF;
    EXPECT_TRUE(white);
}

TEST(PhaserEditor, OpensClosesAndReopens) {
    Phaser p;
    // The three rounds reopen with sync off, on and off again, so the rate field and the note menu
    // each have to return after the other was shown.
    for (int round = 0; round < 3; ++round) {
        p.close();
        EXPECT_FALSE(p.editor()->isOpen());
        // Closing clears the control pointers. After a reopen they have to be fetched again
        // through p.c(), as a pointer kept from before would belong to the closed window.
        EXPECT_EQ(p.c().rateKnob, nullptr);
        p.fx->host.setParameter(kFeedback, 0.1f * round);   // closed: the editor ignores it
        p.fx->host.setParameter(kSwitch, round % 2 ? 1.0f : 0.0f);
        ASSERT_TRUE(p.open());
        // The editor missed this change while closed, so the right value here means that opening
        // reads the effect's current parameters.
        EXPECT_NEAR(p.c().feedbackKnob->getValue(), 0.1f * round, 1e-6);
        EXPECT_EQ(p.shown(p.c().noteMenu), round % 2 == 1);
        EXPECT_EQ(p.shown(p.c().rateField), round % 2 == 0);
        p.draw();
    }
    // A window of none opens nothing.
    p.close();
    // A refused open must leave the editor closed but usable, which the normal open after it
    // confirms.
    EXPECT_EQ(p.fx->host.dispatch(effEditOpen, 0, 0, nullptr), 0);
    ASSERT_TRUE(p.open());
}

TEST(PhaserEditor, EffectGoesWithItsEditorOpen) {
    Phaser p;
    p.fx->host.setParameter(kSwitch, 1.0f);   // the rate field is out of the frame
    ASSERT_FALSE(p.shown(p.c().rateField));
    ASSERT_TRUE(p.shown(p.c().noteMenu));
    // The effect works while its editor is open.
    effecttest::StereoBuffer in = effecttest::testSignal(2048), out(2048);
    p.fx->run(in, out, false);
    // The bounds are deliberately loose: they only show that sound comes out and does not run
    // away.
    EXPECT_GT(effecttest::peakOf(out), 0.05f);
    EXPECT_LT(effecttest::peakOf(out), 4.0f);
    // The window is not closed first, so the teardown has to deal with an open editor whose rate
    // field the frame does not hold. The harness itself is destroyed afterwards with no effect
    // left in it.
    p.fx->host.close();
    p.fx.reset();
}

}}  // namespace
