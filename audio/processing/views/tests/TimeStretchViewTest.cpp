// The Time Stretch view: each control edits its setup and the coupled controls follow (the
// factor as a box, a slider, samples, seconds, tempo, bars and a range), every range at,
// below and above its limit with and without "Effect", the algorithm's hold on the
// accuracy, the locators' button and an empty range that leaves the derived boxes off.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/processing/PAudioRunState.h"
#include "audio/processing/timepitch/PQuoravelTimeProcess.h"
#include "audio/processing/views/PAudioProcessDialog.h"
#include "audio/processing/views/PQuoravelTimeView.h"
#include "audio/processing/views/tests/ProcessWindowTest.h"
#include "foundation/messaging/FMessage.h"
#include "transport/TConstantMaps.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr int64_t kFrames = 88200; // S: 2 s at 44.1 kHz
constexpr double kRate = 44100.0;
constexpr double kTempo = 120.0;   // B

// Holds one process, a setup over it and the view that edits the setup. The tests type into the
// view's values by control name, then read the other controls and the process to see what
// followed.
class TimeStretchView : public ProcessWindowTest {
protected:
    TimeStretchView()
    {
        process = test::Ref<PQuoravelTimeProcess>(new PQuoravelTimeProcess);
        // Set ahead of the setup and the view, so that a test starts at 100 %, where the output is
        // as long as the input.
        process->setFactor(1.0f);
        setup = std::make_unique<PQuoravelTimeSetup>(process.get(), kFrames, kRate, kTempo);
        view = new PQuoravelTimeView(setup.get());
    }
    ~TimeStretchView() override
    {
        // The view works on the setup, so it goes here, before the members are destroyed. The
        // transport is a shared instance in which some tests leave locators or a tempo map; the
        // reset keeps these from the next test.
        view->release();
        TGTransport::resetForTesting();
    }

    // The cast is unchecked: ask only for controls whose value is a UFloatValue, such as "Seconds"
    // or "BPM". "Samples" and "Factor Slider" hold integers and are read with integer().
    float number(const char* control) const
    {
        return static_cast<UFloatValue*>(view->getValueOf(control))->getFloatValue();
    }
    int32_t integer(const char* control) const { return view->getValueOf(control)->getValue(); }
    // Changes a control's value as an edit would, so that the coupled controls follow. An integer
    // control gets the number cut to a whole one. The assertion leaves only this helper, so after
    // a wrong name the calling test still runs on.
    void enter(const char* control, double value)
    {
        UValue* shown = view->getValueOf(control);
        ASSERT_NE(shown, nullptr) << control;
        if (auto* f = dynamic_cast<UFloatValue*>(shown))
            f->changeFloatValue(float(value));
        else
            shown->changeValue(int32_t(value));
    }
    bool enabled(const char* control) const { return view->getControlOf(control)->isEnabled(); }

    // The order matters: members are destroyed in reverse, so the setup goes before the process it
    // points to.
    test::Ref<PQuoravelTimeProcess> process;
    std::unique_ptr<PQuoravelTimeSetup> setup;
    PQuoravelTimeView* view = nullptr;
};

// Any change of the factor: the box, the slider (tenths of a percent), the output lengths,
// tempo and range end, and the factor in the process at once.
struct FactorCase {
    const char* control;
    // In the control's own unit: percent for the box, tenths of a percent for the slider,
    // otherwise samples, seconds or BPM.
    double entered;
    bool effect;
    // The factor expected after clamping, which differs from the entry where that lies outside the
    // range: 66149 samples would be just under 75 % and gives 75.
    double percent;
};

// One entry has to show up in all the other controls. A "Range End" of 2.2 with the start at 0 is
// 2.2 s out of 2 s, so 110 %, 97020 samples and about 109.09 BPM.
TEST_F(TimeStretchView, EveryFactorControlMovesTheOthersAndTheProcessWithinItsRange)
{
    const FactorCase cases[] = {
        {"Time Stretch Factor", 120.0, false, 120.0}, {"Time Stretch Factor", 75.0, false, 75.0},
        {"Time Stretch Factor", 75.01, false, 75.01}, {"Time Stretch Factor", 74.99, false, 75.0},
        {"Time Stretch Factor", 125.0, false, 125.0}, {"Time Stretch Factor", 124.99, false, 124.99},
        {"Time Stretch Factor", 125.01, false, 125.0}, {"Time Stretch Factor", 1000.0, true, 1000.0},
        {"Time Stretch Factor", 1001.0, true, 1000.0}, {"Time Stretch Factor", 10.0, true, 10.0},
        {"Time Stretch Factor", 9.99, true, 10.0},    {"Factor Slider", 800, false, 80.0},
        {"Factor Slider", 750, false, 75.0},          {"Factor Slider", 749, false, 75.0},
        {"Factor Slider", 1251, false, 125.0},        {"Factor Slider", 10000, true, 1000.0},
        {"Factor Slider", 10001, true, 1000.0},       {"Factor Slider", 99, true, 10.0},
        {"Samples", 88200 * 1.1, false, 110.0},       {"Samples", 66150, false, 75.0},
        {"Samples", 66149, false, 75.0},              {"Samples", 110250, false, 125.0},
        {"Samples", 110251, false, 125.0},            {"Samples", 882000, true, 1000.0},
        {"Seconds", 2.5, false, 125.0},               {"Seconds", 2.6, false, 125.0},
        {"Seconds", 1.4, false, 75.0},                {"Seconds", 20.0, true, 1000.0},
        {"BPM", 100.0, false, 120.0},                 {"Range End", 2.2, false, 110.0},
    };
    for (const FactorCase& c : cases) {
        const std::string at = std::string(c.control) + " " + std::to_string(c.entered);
        // Effect comes first because it decides the range that the entry is clamped to. Going back
        // to 100 % then gives each case the same start, whatever the previous one left.
        enter("Effect", c.effect ? 1 : 0);
        enter("Time Stretch Factor", 100.0);
        // Cleared only now, since the two entries above can raise the flag themselves; what is
        // read at the end of the pass stems from the tested entry alone.
        PAudioRunState::instance().restart = false;
        enter(c.control, c.entered);
        const double f = c.percent / 100.0;
        EXPECT_NEAR(number("Time Stretch Factor"), c.percent, 1e-3) << at;
        // Rounded to the nearest tenth of a percent: 124.99 % gives 1249.9 and shows as 1250.
        EXPECT_EQ(integer("Factor Slider"), int32_t(f * 1000.0 + 0.5)) << at;
        EXPECT_NEAR(double(integer("Samples")), double(int64_t(kFrames * f + 0.5)), 1.0) << at;
        EXPECT_NEAR(number("Seconds"), 2.0 * f, 1e-4) << at;
        // Tempo runs against the length: stretched to 120 %, 120 BPM becomes 100.
        EXPECT_NEAR(number("BPM"), kTempo / f, 1e-2) << at;
        EXPECT_NEAR(number("Range End"), number("Range Start") + 2.0 * f, 1e-4) << at;
        EXPECT_NEAR(process->getFactor(), f, 1e-5) << at;
        // The samples box is the one factor control that leaves a running preview be.
        EXPECT_EQ(PAudioRunState::instance().restart, std::string(c.control) != "Samples") << at;
    }
}

// The limits in samples and seconds are the factor's limits times the input: 0.75 × 88200 is
// 66150, and 10 × 2 s is 20 s.
TEST_F(TimeStretchView, EffectReRangesEveryFactorControlAndOffClampsTheFactorBack)
{
    struct Range {
        const char* control;
        double off[2], on[2];
    } ranges[] = {{"Time Stretch Factor", {75, 125}, {10, 1000}},
                  {"Factor Slider", {750, 1250}, {100, 10000}},
                  {"Samples", {66150, 110250}, {8820, 882000}},
                  {"Seconds", {1.5, 2.5}, {0.2, 20.0}}};
    // On before off, so that the narrow ranges are checked as restored and not merely as the
    // initial ones.
    for (int32_t effect : {1, 0}) {
        enter("Effect", effect);
        for (const Range& r : ranges) {
            const double* want = effect ? r.on : r.off;
            UValue* v = view->getValueOf(r.control);
            if (auto* f = dynamic_cast<UFloatValue*>(v)) {
                EXPECT_NEAR(f->getFloatMin(), want[0], 1e-4) << r.control << " effect " << effect;
                EXPECT_NEAR(f->getFloatMax(), want[1], 1e-4) << r.control << " effect " << effect;
            } else {
                EXPECT_EQ(v->getMin(), int32_t(want[0])) << r.control << " effect " << effect;
                EXPECT_EQ(v->getMax(), int32_t(want[1])) << r.control << " effect " << effect;
            }
        }
    }
    enter("Effect", 1);
    enter("Time Stretch Factor", 400.0);
    // 400 % is legal only while Effect is on. Switching it off has to pull the factor to 125 % and
    // the coupled length along with it, 2 s × 1.25 = 2.5 s.
    enter("Effect", 0);
    EXPECT_NEAR(number("Time Stretch Factor"), 125.0, 1e-4);
    EXPECT_NEAR(number("Seconds"), 2.5, 1e-4);
}

// Both controls show one accuracy from -5 to 5, whichever of them was edited; -6 and 6 stop at the
// ends. The table ends on 4, which the check after the algorithm change relies on.
TEST_F(TimeStretchView, TheAccuracyPairFollowsEachOtherAndTheDrumAlgorithmTurnsItOff)
{
    const struct {
        const char* control;
        int32_t entered, shown;
    } cases[] = {{"Accuracy", 3, 3}, {"Accuracy Slider", -5, -5}, {"Accuracy", -6, -5},
                 {"Accuracy Slider", 5, 5}, {"Accuracy", 6, 5},  {"Accuracy Slider", 4, 4}};
    for (const auto& c : cases) {
        enter(c.control, c.entered);
        EXPECT_EQ(integer("Accuracy"), c.shown) << c.control << " " << c.entered;
        EXPECT_EQ(integer("Accuracy Slider"), c.shown) << c.control << " " << c.entered;
    }
    EXPECT_TRUE(enabled("Accuracy"));
    enter("Algorithm", 1);
    EXPECT_FALSE(enabled("Accuracy"));
    EXPECT_FALSE(enabled("Accuracy Slider"));
    // The process is checked for the chosen algorithm after this message has been handled.
    FMessage valueTest("ValueTest");
    EXPECT_TRUE(view->handleMessage(&valueTest));
    EXPECT_EQ(process->getAlgorithm(), 1);
    EXPECT_EQ(process->getMode(), PQuoravelTimeProcess::kModeDrumChosen);
    EXPECT_EQ(process->modeCode(), 11);
    // Still the last accuracy entered, although its controls are off.
    EXPECT_EQ(process->getAccuracy(), 4);
    enter("Algorithm", 0);
    EXPECT_TRUE(enabled("Accuracy"));
    EXPECT_TRUE(enabled("Accuracy Slider"));
}

TEST_F(TimeStretchView, AStoredThirdAlgorithmShowsAsTheFirstAndValueTestReplacesIt)
{
    process->setAlgorithm(2);
    process->setPreviewAllowed(false);
    // A setup of its own, made after the algorithm was stored; the fixture's setup and view date
    // from before. It is a local, so the view over it has to be released before the test ends.
    PQuoravelTimeSetup stored(process.get(), kFrames, kRate, kTempo);
    auto* shown = new PQuoravelTimeView(&stored);
    EXPECT_EQ(shown->getValueOf("Algorithm")->getValue(), 0);
    CmStr text;
    shown->getValueOf("Algorithm")->getString(text);
    EXPECT_STREQ(text.text(), "Quoravel");
    FMessage valueTest("ValueTest");
    EXPECT_TRUE(shown->handleMessage(&valueTest));
    EXPECT_EQ(process->getAlgorithm(), 0);
    EXPECT_EQ(process->getMode(), PQuoravelTimeProcess::kModePlain);
    shown->release();
}

TEST_F(TimeStretchView, TheBarsBoxSetsTheInputTempoThroughTheSignatureAndTheTempoSetsTheBars)
{
    // 2 s at 120 BPM is one bar of 4/4: 1920 ticks.
    EXPECT_NEAR(number("Bars"), 1.0, 1e-4);
    // Two bars of 4/4 are 8 beats; in 2 s that makes 240 BPM. At 100 % the output tempo equals the
    // input's.
    enter("Bars", 2.0);
    EXPECT_NEAR(number("Tempo in BPM"), 240.0, 1e-3);
    EXPECT_NEAR(number("BPM"), 240.0, 1e-2);
    // At 60 BPM the 2 s hold two beats, 960 ticks, which is half of a 4/4 bar.
    enter("Tempo in BPM", 60.0);
    EXPECT_NEAR(number("Bars"), 0.5, 1e-4);
    // In 3/4 a bar is 1440 ticks: the same 960 ticks are two thirds of one.
    enter("Numerator", 3);
    EXPECT_NEAR(number("Bars"), 960.0 / 1440.0, 1e-3);
    // Entries at and beyond the limits: tempo stops at 300 and just above 10, the denominator
    // stays within 2 to 16, and the numerator doesn't go below 1.
    const struct {
        const char* control;
        double entered, shown;
    } limits[] = {{"Tempo in BPM", 300.0, 300.0}, {"Tempo in BPM", 301.0, 300.0}, {"Tempo in BPM", 10.0, 10.000001},
                  {"Denominator", 16, 16},       {"Denominator", 17, 16},       {"Denominator", 2, 2},
                  {"Denominator", 1, 2},         {"Numerator", 1, 1},           {"Numerator", 0, 1}};
    for (const auto& c : limits) {
        enter(c.control, c.entered);
        UValue* v = view->getValueOf(c.control);
        // The control's value type picks the reader, because number() must not be used on an
        // integer value.
        const double shown = dynamic_cast<UFloatValue*>(v) ? double(number(c.control)) : double(integer(c.control));
        EXPECT_NEAR(shown, c.shown, 1e-3) << c.control << " " << c.entered;
    }
}

// Moving the start shifts the range as a whole: from 1 s on, the 2 s end at 3 s and the factor
// stays. Moving the end changes the length: 3.5 - 1 = 2.5 s, over 2 s of input, is 125 %.
TEST_F(TimeStretchView, TheRangeStartKeepsTheLengthAndTheEndSetsTheFactor)
{
    enter("Range Start", 1.0);
    EXPECT_NEAR(number("Range End"), 3.0, 1e-4);
    EXPECT_NEAR(number("Time Stretch Factor"), 100.0, 1e-4);
    enter("Range End", 3.5);
    EXPECT_NEAR(number("Time Stretch Factor"), 125.0, 1e-3);
    EXPECT_NEAR(number("Range Start"), 1.0, 1e-4);
}

TEST_F(TimeStretchView, TheLocatorsButtonTakesTheirDistanceAndSwitchesEffectOnBeyondTheRange)
{
    // The factor is the distance between the locators over the 2 s of input: 1.0 to 3.6 gives 2.6
    // / 2 = 130 %. An empty or reversed pair leaves 100 % as it was and isn't clamped to the lower
    // limit.
    UValue* button = view->getLocatorsButton()->getValue();
    const struct {
        double left, right;
        double percent;
        int32_t effect;
    } cases[] = {
        {1.0, 3.6, 130.0, 1},   // 1.3 × T: beyond 125 %
        {1.0, 3.5, 125.0, 0},   // at the limit: Effect stays off
        {1.0, 3.51, 125.5, 1},  // just beyond it
        {1.0, 3.4, 120.0, 0},
        {3.0, 3.0, 100.0, 0},   // no distance: nothing
        {3.0, 1.0, 100.0, 0},   // right before left: nothing
        {1.0, 31.0, 1000.0, 1}, // 15 × T: the widest factor
    };
    for (const auto& c : cases) {
        // A previous case may have switched Effect on, and the check below has to see whether this
        // press did so.
        enter("Effect", 0);
        enter("Time Stretch Factor", 100.0);
        TGTransport::instance().setLocators(TTime(gSecondsDomain, c.left), TTime(gSecondsDomain, c.right));
        button->changeValue(1);
        EXPECT_NEAR(number("Time Stretch Factor"), c.percent, 1e-3) << c.left << ".." << c.right;
        EXPECT_EQ(integer("Effect"), c.effect) << c.left << ".." << c.right;
    }
}

TEST_F(TimeStretchView, TheInputLinesNameTheLengthAndAnEmptyRangeLeavesTheDerivedControlsOff)
{
    EXPECT_EQ(view->getInputText(0), "Length in Samples: 88200");
    EXPECT_EQ(view->getInputText(1), "Length in Seconds: 2.0000 s");
    for (const char* control : {"Samples", "Seconds", "Bars", "Range Start", "Range End"})
        EXPECT_TRUE(enabled(control)) << control;
    EXPECT_TRUE(view->getLocatorsButton()->isEnabled());

    // With no input frames there is no length that samples, seconds, bars or a range could be
    // measured against. The factor doesn't depend on one, so its box stays on and still reaches
    // the process.
    PQuoravelTimeSetup empty(process.get(), 0, kRate, kTempo);
    auto* none = new PQuoravelTimeView(&empty);
    for (const char* control : {"Samples", "Seconds", "Bars", "Range Start", "Range End"})
        EXPECT_FALSE(none->getControlOf(control)->isEnabled()) << control;
    EXPECT_FALSE(none->getLocatorsButton()->isEnabled());
    EXPECT_TRUE(none->getControlOf("Time Stretch Factor")->isEnabled());
    none->getValueOf("Time Stretch Factor")->changeValue(110);
    EXPECT_NEAR(process->getFactor(), 1.1f, 1e-5);
    EXPECT_EQ(none->getInputText(0), "Length in Samples: 0");
    none->release();
}

TEST_F(TimeStretchView, TheDialogsInputTempoIsTheSongsAtTheSongPosition)
{
    // 300 is also the upper limit of the tempo box. Each tempo gets a newly created setup, made
    // after the map is in the transport, so the value read belongs to that map.
    for (float bpm : {90.0f, 300.0f}) {
        auto* map = new TConstantTempoMap(bpm);
        TGTransport::instance().setTempoMap(map);
        map->release();
        std::unique_ptr<PAudioSetup> made(process->createSetup());
        EXPECT_NEAR(made->getValue("Tempo in BPM"), bpm, 1e-3);
    }
}

// The dialog picks the view from the process it is given and returns it as a plain UView, hence
// the cast to check its type. The caller owns the result and releases it while the setup still
// exists.
TEST_F(TimeStretchView, TheDialogShowsTheViewForTheTimeStretchProcess)
{
    PQuoravelTimeSetup other(process.get(), kFrames, kRate, kTempo);
    UView* made = PAudioProcessDialog::createSetupView(*process, &other);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<PQuoravelTimeView*>(made), nullptr);
    EXPECT_STREQ(made->getName().text(), "Time Stretch");
    made->release();
}

}} // namespace
} // namespace lumetra::testing
