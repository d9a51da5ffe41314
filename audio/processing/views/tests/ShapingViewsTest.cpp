// The shaping processes' setup views: each dialog shows its view and applies; every control
// keeps its range (at, below and above each bound) and reaches the process through its
// setup's rules; edits made in the shown dialog change the stored settings and the result,
// which the tests compute themselves; the fades' curve editor edits the process's own curve.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/editing/tests/ClassServicesCheck.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/editors/PClipInterpolatorView.h"
#include "audio/fades/editors/PFadeCurveEditor.h"
#include "audio/fades/editors/PFadeEditView.h"
#include "audio/processing/PAudioProcessDialogModel.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/shaping/PAudioMerger.h"
#include "audio/processing/shaping/PChannelProcesses.h"
#include "audio/processing/shaping/PEcho.h"
#include "audio/processing/shaping/PEvtdetection.h"
#include "audio/processing/shaping/PFadeProcess.h"
#include "audio/processing/shaping/PNoiseGate.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "audio/processing/views/PAudioProcessDialog.h"
#include "audio/processing/views/PLevelSetupViews.h"
#include "audio/processing/views/PShapingViews.h"
#include "audio/processing/views/PStripAudioClipViewer.h"
#include "audio/processing/views/tests/ProcessDialogScene.h"
#include "audio/processing/views/tests/ProcessWindowTest.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GAction.h"
#include "framework/presets/URelationSliderView.h"
#include "mixer/ui/PDbValue.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UControl.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UValue.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Model = PAudioProcessDialogModel;

// The sample rate of every clip made here. Times convert to frames with it, for example 100 ms to
// 4410 frames and 0.2 s to 8820.
constexpr double kRate = 44100.0;

void press(PAudioProcessDialog& dialog, int32_t tag)
{
    UControl* control = dialog.getControl(tag);
    ASSERT_NE(control, nullptr) << tag;
    control->getValue()->changeValue(control->getValue()->getMax());
}

// Enters a value into a bound control as the user would: a dB box as its float, any other
// as its integer.
void enter(PBoundSetupView& view, const char* control, double value)
{
    // Values are looked up by the control's name and not by a tag, the same name the setup uses
    // for getValue.
    UValue* shown = view.getValueOf(control);
    ASSERT_NE(shown, nullptr) << control;
    // The dB box is told apart by its type, because its value has a fraction: -46.5 sent as an
    // integer would become -46.
    if (auto* level = dynamic_cast<PDbValue*>(shown))
        level->changeFloatValue(float(value));
    else
        shown->changeValue(int32_t(value));
}

double shown(PBoundSetupView& view, const char* control)
{
    // An unknown name gives -1e9, far outside the range of every control here, so a comparison
    // fails instead of reading through a null pointer.
    UValue* value = view.getValueOf(control);
    if (!value)
        return -1e9;
    if (auto* level = dynamic_cast<PDbValue*>(value))
        return double(level->getFloatValue());
    return double(value->getValue());
}

// Moves a relation slider to v percent for the right-hand side.
void slide(URelationSliderView* relation, int32_t v)
{
    // The slider is reached through its control type; if the cast fails the helper stops and the
    // test goes on to fail at its next check.
    auto* slider = dynamic_cast<UControl*>(relation->getSlider());
    ASSERT_NE(slider, nullptr);
    // The number sent is the right-hand share in percent. The relation kept by echo and merge is
    // the left-hand share, so sending 30 gives 0.7.
    slider->getValue()->changeValue(v);
}

// Has no null check, so it is for controls that are known to exist in the view.
bool enabled(PBoundSetupView& view, const char* control) { return view.getControlOf(control)->isEnabled(); }

std::vector<float> tones(int64_t frames, int32_t channels)
{
    // Samples are interleaved: frame f of channel c is at f * channels + c, the order the result
    // checks below use as 2 * f + c.
    std::vector<float> samples(size_t(frames * channels));
    // Channels differ in frequency and in phase, so a process that mixes up or swaps them cannot
    // give the expected samples by accident.
    for (int64_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c)
            samples[size_t(f * channels + c)] = float(0.4 * std::sin(0.011 * double(f) * (c + 1) + 0.5 * c));
    return samples;
}

class ShapingViews : public ProcessWindowTest {
protected:
    ShapingViews()
    {
        // Alerts go to a scripted backend, which records them and lets a message appear without a
        // user there to answer it.
        dialogs::setAlertBackend(&alerts);
        // Settings are stored when a dialog closes and read by the next process of the same kind.
        // Removing these sections keeps a test's defaults, such as the 500 ms echo, independent of
        // the tests run before it.
        for (const char* name : {"Fade In", "Fade Out", "Envelope", "Simple Echo", "Phase Reverse", "Stereo Flip",
                 "Noise Gate", "Merge Clipboard", "Detect Silence"})
            FDefaultPool::removeSection(name, 0);
        // The fades' default curves, as start-up stores them in a fresh settings file.
        for (const bool rising : {true, false})
            FDefaultPool::getSection(rising ? "Fade In" : "Fade Out", 0, true)
                ->setObject("Curve", makeDefaultFadeCurve(rising));
    }
    // The backend points at a member of this fixture, so it is taken out here, before that member
    // is destroyed.
    ~ShapingViews() override { dialogs::setAlertBackend(nullptr); }

    PAudioClip* makeClip(const std::vector<float>& samples, int32_t channels)
    {
        // The counter gives each clip of a test its own file, so two clips with equal samples can
        // be processed apart. The name also has a space and a non-ASCII letter, so such paths are
        // used throughout.
        return test::floatClip(folder / ("Take " + std::to_string(++clips) + " \xc3\xa9.wav"), channels, kRate, samples);
    }
    template <class Work>
    void over(Work& work, PAudioClip* clip, int32_t start, int32_t length)
    {
        // Start and length are in frames, unlike the times in milliseconds that the views show.
        work.setSource(clip);
        work.setStart(start);
        work.setLength(length);
    }
    bool apply(PAudioProcess& process)
    {
        // Runs the process for real, with the temporary folder as the project's folder. The dialog
        // only sets the work up and gives an answer, so tests call this after it to get changed
        // samples.
        test::Ref<FNPath> project(new FNPath(folder.path().c_str(), kPathFolder));
        return process.process(project.get());
    }
    // The dialog shown over the work; `act` edits its setup view, then " Process ".
    template <class View>
    bool runWith(PAudioWork& work, const std::function<void(View&)>& act)
    {
        // Guards against a run in which the edits never happened: a view of another type, or a
        // callback that was not called, fails below even if the dialog answers yes.
        bool seen = false;
        const bool answer = runShownDialog(work, 0, [&](PAudioProcessDialog& dialog, int32_t) -> bool {
            auto* view = dynamic_cast<View*>(dialog.getSetupView());
            EXPECT_NE(view, nullptr) << "the dialog shows its view";
            if (view) {
                seen = true;
                act(*view);
            }
            // Pressed even when the view was not found, so the dialog closes either way. The edits
            // come first because closing with " Process " is what stores them.
            press(dialog, Model::kTagProcess);
            return true;
        });
        EXPECT_TRUE(seen);
        return answer;
    }

    dialogs::ScriptedAlerts alerts;
    // Number of the last clip made, used for the file names.
    int clips = 0;
};

// Every dialog shows its process's view (by the nearest registered class) and " Process "
// closes it with yes.
TEST_F(ShapingViews, EachShapingDialogShowsItsViewAndProcessAnswersYes)
{
    test::Ref<PAudioClip> clip(makeClip(tones(20000, 2), 2));
    struct Row {
        // A std::function and not a plain function pointer, because the merger's maker captures
        // the clip.
        std::function<PAudioProcess*()> make;
        const char* viewClass;
        const char* name;
    };
    const Row rows[] = {
        {[] { return new PEcho; }, "PEchoView", "Echo"},
        {[] { return new PPhaseReverse; }, "PPhaseView", "Phase"},
        {[] { return new PStereoProcess; }, "PStereoView", "Stereo Flip"},
        {[] { return new PNoiseGate; }, "PNoiseGateView", "Noise Gate"},
        {[&clip] {
             // The merger gets its clipboard audio before its dialog is made, here the audio of
             // the very clip it will work on, since this test never runs the process.
             auto* merger = new PAudioMerger;
             merger->setClipboardAudio(clip->getAudio());
             return merger;
         },
         "PMergeView", "Merge into"},
        {[] { return new PFadeIn; }, "PFadeEditView", "Fade In"},
        {[] { return new PFadeOut; }, "PFadeEditView", "Fade Out"},
        {[] { return new PEnvelope; }, "PFadeEditView", "Envelope"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.viewClass + std::string(" ") + row.name);
        test::Ref<PAudioProcess> process(row.make());
        // A range inside the clip, frames 1000 to 9000 of 20000, so the views get a selection that
        // is not the whole clip.
        over(*process, clip.get(), 1000, 8000);
        const bool answer = runShownDialog(*process, 0, [&](PAudioProcessDialog& dialog, int32_t) -> bool {
            UView* view = dialog.getSetupView();
            EXPECT_NE(view, nullptr);
            if (view) {
                // The three fades share one view class, so the class alone does not tell them
                // apart; the view's name in the next check does.
                EXPECT_TRUE(view->isA(row.viewClass)) << view->getClassName();
                EXPECT_STREQ(view->getName().text(), row.name);
                EXPECT_EQ(view->getParent(), dialog.getMainContainer());
                EXPECT_GE(dialog.getWidth(), view->getFrame().getWidth());
            }
            press(dialog, Model::kTagProcess);
            return true;
        });
        EXPECT_TRUE(answer);
    }
    // A mono clip gives phase reverse no setup and so no view.
    test::Ref<PAudioClip> mono(makeClip(tones(2000, 1), 1));
    test::Ref<PPhaseReverse> phase(new PPhaseReverse);
    over(*phase, mono.get(), 0, 2000);
    // The view maker is called with this result as it is, so it has to cope with a null setup and
    // answer with no view.
    std::unique_ptr<PAudioSetup> none(phase->createSetup());
    EXPECT_EQ(PAudioProcessDialog::createSetupView(*phase, none.get()), nullptr);
}

// "Echo length" is one value under the slider and the box, 1 to 10000 ms; both it and the
// effect mix reach the process at once (a running preview follows the mix).
TEST_F(ShapingViews, TheEchoViewKeepsTheTimeInRangeAndTheMixFollowsAtOnce)
{
    test::Ref<PEcho> echo(new PEcho);
    // The test owns the setup and gives the view a plain pointer to it. The view is therefore
    // released at the end of the test, before the setup goes out of scope.
    std::unique_ptr<PEchoSetup> setup(static_cast<PEchoSetup*>(echo->createSetup()));
    auto* view = new PEchoView(setup.get(), echo.get());
    EXPECT_EQ(view->getFrame(), URect(0, 0, PEchoView::kWidth, PEchoView::kHeight));
    // Compares pointers: slider and box hold one value object, so neither has to be updated when
    // the other changes.
    EXPECT_EQ(view->getValueOfTag(PEchoView::kTagSlider), view->getValueOfTag(PEchoView::kTagLength));
    ASSERT_NE(view->getNormalizeView(), nullptr);
    // The default, visible because the fixture has removed any stored echo settings.
    EXPECT_EQ(shown(*view, "Echo length"), 500.0);
    struct Row {
        double entered;
        int32_t time;
    };
    // Entries past a bound are kept at the bound: 0 becomes 1 and 10001 becomes 10000. The last
    // row leaves 250 in the view, which the "ValueTest" step below relies on.
    for (const Row& row : {Row{0, 1}, Row{1, 1}, Row{2, 2}, Row{9999, 9999}, Row{10000, 10000}, Row{10001, 10000},
             Row{250, 250}}) {
        enter(*view, "Echo length", row.entered);
        EXPECT_EQ(shown(*view, "Echo length"), row.time) << row.entered;
        EXPECT_EQ(setup->getValue("Echo length"), row.time) << row.entered;
        EXPECT_EQ(echo->getEchoTime(), row.time) << row.entered;
    }
    // "ValueTest" takes the shown time again.
    echo->setEchoTime(77);
    // The process was changed behind the view's back to 77 while the box still shows 250. Handling
    // the message writes the shown value back, so the process ends at 250 again.
    FMessage test("ValueTest");
    EXPECT_TRUE(view->handleMessage(&test));
    EXPECT_EQ(echo->getEchoTime(), 250);
    // The slider's right-hand side is the echo's share: the relation is the source's.
    for (const int32_t v : {0, 1, 30, 99, 100}) {
        // Sent as the echo's share and stored as the source's: 30 gives (100 - 30) / 100 = 0.7,
        // and the ends 0 and 100 give 1.0 and 0.0.
        slide(view->getRelationView(), v);
        EXPECT_DOUBLE_EQ(echo->getRelation(), double(100 - v) / 100.0) << v;
    }
    // The normalize options act on the same process.
    UCheckBox* after = view->getNormalizeView()->getSwitch(PNormalizeView::kTagAfter);
    after->getValue()->changeValue(1);
    EXPECT_TRUE(echo->normalizesAfter());
    // No dialog has taken this view over, so the test has to release it itself.
    view->release();
}

// Set in the shown dialog: 100 ms and a quarter of echo; stored on closing, and the run is
// out[t] = 0.75 x[t] + 0.25 x[t - 4410].
TEST_F(ShapingViews, EchoEditsInTheDialogChangeTheStoredSettingsAndTheResult)
{
    const std::vector<float> before = tones(20000, 2);
    test::Ref<PAudioClip> clip(makeClip(before, 2));
    test::Ref<PEcho> echo(new PEcho);
    over(*echo, clip.get(), 0, 20000);
    ASSERT_TRUE(runWith<PEchoView>(*echo, [](PEchoView& view) {
        // The time is entered in milliseconds. The slider's 25 is the echo's share, so the stored
        // relation is 0.75.
        enter(view, "Echo length", 100);
        slide(view.getRelationView(), 25);
    }));
    FDefaults* section = FDefaultPool::getSection("Simple Echo", 0, false);
    // Fatal, because the lookups below go through this pointer.
    ASSERT_NE(section, nullptr);
    int32_t time = 0;
    double relation = 0.0;
    // The stored key is "Echo Time" although the control is named "Echo length"; the two names are
    // separate and must each be kept.
    EXPECT_TRUE(section->lookupInt("Echo Time", time));
    EXPECT_TRUE(section->lookupDouble("Relation", relation));
    EXPECT_EQ(time, 100);
    EXPECT_DOUBLE_EQ(relation, 0.75);
    // The process runs once, here. Had the dialog run it as well, the echo would be applied twice
    // and the samples below would not match.
    ASSERT_TRUE(apply(*echo));
    const std::vector<float> after = test::framesOf(clip.get());
    ASSERT_EQ(after.size(), before.size());
    for (size_t f = 0; f < 20000; ++f)
        for (size_t c = 0; c < 2; ++c) {
            // 100 ms at 44100 is 4410 frames, so the first 4410 frames have no echo and are just
            // scaled by 0.75. The delayed part is read from the original samples and not from the
            // output, so there is one echo and no echo of the echo.
            const double delayed = f >= 4410 ? double(before[2 * (f - 4410) + c]) : 0.0;
            ASSERT_NEAR(after[2 * f + c], 0.75 * double(before[2 * f + c]) + 0.25 * delayed, 1e-6) << f << " " << c;
        }
}

// The menus list their items in order; an index beyond either end stays on the last or
// first item; the index is the process's mode at once.
TEST_F(ShapingViews, ThePhaseAndStereoMenusListTheirItemsAndSetTheMode)
{
    test::Ref<PAudioClip> clip(makeClip(tones(1000, 2), 2));
    struct Row {
        std::function<PAudioProcess*()> make;
        std::vector<std::string> items;
        int32_t width;
        // Reads the mode from the concrete process, since the base type the loop works with does
        // not offer it.
        std::function<int32_t(PAudioProcess&)> mode;
    };
    const Row rows[] = {
        {[] { return new PPhaseReverse; },
         {"All Channels", "Left Channel", "Right Channel"},
         PPhaseView::kWidth,
         [](PAudioProcess& p) { return static_cast<PPhaseReverse&>(p).getMode(); }},
        {[] { return new PStereoProcess; },
         {"Flip Left-Right", "Left to Stereo", "Right to Stereo", "Merge", "Subtract"},
         150,
         [](PAudioProcess& p) { return static_cast<PStereoProcess&>(p).getMode(); }},
    };
    for (const Row& row : rows) {
        test::Ref<PAudioProcess> process(row.make());
        over(*process, clip.get(), 0, 1000);
        std::unique_ptr<PAudioSetup> setup(process->createSetup());
        UView* made = PAudioProcessDialog::createSetupView(*process, setup.get());
        // Both views are reached through their common menu base, so one loop can test either with
        // the same tag.
        auto* view = dynamic_cast<PModeMenuView*>(made);
        ASSERT_NE(view, nullptr);
        SCOPED_TRACE(view->getClassName());
        EXPECT_EQ(view->getFrame().getWidth(), row.width);
        auto* menu = dynamic_cast<UStringListValue*>(view->getValueOfTag(PModeMenuView::kTagMenu));
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->countStrings(), int32_t(row.items.size()));
        for (size_t i = 0; i < row.items.size(); ++i)
            EXPECT_STREQ(menu->getStringAt(int32_t(i)), row.items[i].c_str());
        // Three items for phase and five for stereo give a last index of 2 and 4; the tested
        // choices are built from it.
        const int32_t last = int32_t(row.items.size()) - 1;
        struct Choice {
            int32_t chosen, mode;
        };
        // The order matters. An index past the end is sent while another item is chosen: last + 1
        // while last - 1 is shown, and -1 while 1 is shown. So it has to move the menu to the end
        // item, and a menu that merely ignored bad indexes would fail.
        for (const Choice& c : {Choice{last, last}, Choice{last - 1, last - 1}, Choice{last + 1, last}, Choice{0, 0},
                 Choice{1, 1}, Choice{-1, 0}}) {
            menu->changeValue(c.chosen);
            EXPECT_EQ(row.mode(*process), c.mode) << c.chosen;
            EXPECT_EQ(menu->getValue(), c.mode) << c.chosen;
        }
        // Same object as view, released through the pointer that the view maker returned.
        made->release();
    }
}

// Chosen in the shown dialogs: phase reverse on the right channel only, then the stereo
// merge; each run gives the values the test computes, and the modes are stored.
TEST_F(ShapingViews, ModesChosenInTheDialogsChangeTheStoredSettingsAndTheResult)
{
    const std::vector<float> before = tones(6000, 2);
    test::Ref<PAudioClip> clip(makeClip(before, 2));
    test::Ref<PPhaseReverse> phase(new PPhaseReverse);
    // Covers frames 1000 to 4999 of 6000, which leaves samples on both sides to show that nothing
    // outside the range is touched.
    over(*phase, clip.get(), 1000, 4000);
    ASSERT_TRUE(runWith<PPhaseView>(*phase, [](PPhaseView& view) {
        view.getValueOfTag(PModeMenuView::kTagMenu)->changeValue(PPhaseReverse::kRightChannel);
    }));
    ASSERT_TRUE(apply(*phase));
    std::vector<float> after = test::framesOf(clip.get());
    for (size_t f = 0; f < 6000; ++f) {
        const bool inside = f >= 1000 && f < 5000;
        // The left channel must be unchanged everywhere and the right one negated inside the
        // range. Both comparisons are exact, since changing the sign of a float loses nothing.
        ASSERT_EQ(after[2 * f], before[2 * f]) << f;
        ASSERT_EQ(after[2 * f + 1], inside ? -before[2 * f + 1] : before[2 * f + 1]) << f;
    }
    // Starts at a value that is no mode, so a failed lookup cannot pass for a stored one.
    int32_t mode = -1;
    EXPECT_TRUE(FDefaultPool::getSection("Phase Reverse", 0, false)->lookupInt("Mode", mode));
    EXPECT_EQ(mode, PPhaseReverse::kRightChannel);

    // The stereo run works on the same clip, so its input is the output of the phase run and not
    // the first samples.
    const std::vector<float> was = after;
    test::Ref<PStereoProcess> stereo(new PStereoProcess);
    over(*stereo, clip.get(), 0, 6000);
    ASSERT_TRUE(runWith<PStereoView>(*stereo, [](PStereoView& view) {
        view.getValueOfTag(PModeMenuView::kTagMenu)->changeValue(PStereoProcess::kMerge);
    }));
    ASSERT_TRUE(apply(*stereo));
    after = test::framesOf(clip.get());
    for (size_t f = 0; f < 6000; ++f) {
        // Calculated in float because the comparison is exact; a sum made in double could round
        // differently.
        const float middle = (was[2 * f] + was[2 * f + 1]) * 0.5f;
        ASSERT_EQ(after[2 * f], middle) << f;
        ASSERT_EQ(after[2 * f + 1], middle) << f;
    }
    EXPECT_TRUE(FDefaultPool::getSection("Stereo Flip", 0, false)->lookupInt("Mode", mode));
    EXPECT_EQ(mode, PStereoProcess::kMerge);
}

// Every gate control at, below and above its bounds, each reaching the process at once;
// "Linked Channels" only for more than one channel.
TEST_F(ShapingViews, TheNoiseGateViewKeepsEachControlInItsRangeAndLinksOnlySeveralChannels)
{
    test::Ref<PAudioClip> stereo(makeClip(tones(1000, 2), 2));
    test::Ref<PNoiseGate> gate(new PNoiseGate);
    over(*gate, stereo.get(), 0, 1000);
    std::unique_ptr<PNoiseGateSetup> setup(static_cast<PNoiseGateSetup*>(gate->createSetup()));
    auto* view = new PNoiseGateView(setup.get());
    // Five rows of 24 without the last gap of 4 make 116. The mono view at the end has four rows,
    // 92, because it has no "Linked Channels".
    EXPECT_EQ(view->getFrame().getHeight(), 5 * 24 - 4);
    // The process holds its threshold as a gain, by default 0.1, and the box shows it in dB: 20 *
    // log10(0.1) = -20.
    EXPECT_NEAR(shown(*view, "Threshold"), 20.0 * std::log10(0.1), 1e-4);
    struct Row {
        const char* control;
        double entered, kept;
        std::function<double()> process;
    };
    // These readers ask the process itself, so each row checks that the value has gone past the
    // view and the setup.
    const auto threshold = [&] { return 20.0 * std::log10(double(gate->getThreshold())); };
    const auto attack = [&] { return double(gate->getAttackTime()); };
    const auto opening = [&] { return double(gate->getOpeningTime()); };
    const auto release = [&] { return double(gate->getReleaseTime()); };
    // Each row gives what is entered and what must be kept. Values past a bound stay on it: -48 dB
    // becomes -47, 1 dB becomes 0, and an opening time of 0 ms becomes 1. The -46.5 and -0.5 rows
    // show that fractions of a dB are kept.
    const Row rows[] = {
        {"Threshold", -47.0, -47.0, threshold},     {"Threshold", -46.5, -46.5, threshold},
        {"Threshold", -48.0, -47.0, threshold},     {"Threshold", 0.0, 0.0, threshold},
        {"Threshold", -0.5, -0.5, threshold},       {"Threshold", 1.0, 0.0, threshold},
        {"Attack Time", 0, 0, attack},              {"Attack Time", -1, 0, attack},
        {"Attack Time", 1, 1, attack},              {"Attack Time", 999, 999, attack},
        {"Attack Time", 1000, 1000, attack},        {"Attack Time", 1001, 1000, attack},
        {"Min. Opening Time", 1, 1, opening},       {"Min. Opening Time", 0, 1, opening},
        {"Min. Opening Time", 2, 2, opening},       {"Min. Opening Time", 9999, 9999, opening},
        {"Min. Opening Time", 10000, 10000, opening}, {"Min. Opening Time", 10001, 10000, opening},
        {"Release Time", 0, 0, release},            {"Release Time", -1, 0, release},
        {"Release Time", 1, 1, release},            {"Release Time", 1000, 1000, release},
        {"Release Time", 999, 999, release},        {"Release Time", 1001, 1000, release},
    };
    for (const Row& row : rows) {
        enter(*view, row.control, row.entered);
        const std::string at = std::string(row.control) + " " + std::to_string(row.entered);
        // A small tolerance is needed, since the threshold goes from dB to a float gain and back.
        EXPECT_NEAR(shown(*view, row.control), row.kept, 1e-4) << at;
        EXPECT_NEAR(row.process(), row.kept, 1e-4) << at;
    }
    ASSERT_NE(view->getControlOf("Linked Channels"), nullptr);
    // Off, on and off again, so both directions of the switch are seen to reach the process
    // whatever state it started in.
    for (const int32_t on : {0, 1, 0}) {
        enter(*view, "Linked Channels", on);
        EXPECT_EQ(gate->isLinked(), on != 0);
    }
    view->release();

    test::Ref<PAudioClip> mono(makeClip(tones(1000, 1), 1));
    // The same gate gets a mono source, and then a new setup and view are made. The channel count
    // is taken from the source when these are made, so the order has to be source first.
    over(*gate, mono.get(), 0, 1000);
    std::unique_ptr<PNoiseGateSetup> monoSetup(static_cast<PNoiseGateSetup*>(gate->createSetup()));
    auto* monoView = new PNoiseGateView(monoSetup.get());
    EXPECT_EQ(monoView->getControlOf("Linked Channels"), nullptr);
    EXPECT_EQ(monoView->getFrame().getHeight(), 4 * 24 - 4);
    monoView->release();
}

// A gate set up in the shown dialog runs as one set up directly with the same values, and
// the dialog's values are stored.
TEST_F(ShapingViews, GateEditsInTheDialogChangeTheStoredSettingsAndTheResult)
{
    // The tones peak at 0.4, above the -20 dB threshold of 0.1 set below. Scaled by 0.01 they peak
    // at 0.004, well under it, for 8000 frames or about 181 ms. That is longer than the opening
    // and release times together (50 + 40 ms), so the gate has time to close.
    std::vector<float> before = tones(30000, 2);
    // Quiet stretches for the gate to close on.
    for (size_t f = 8000; f < 16000; ++f)
        for (size_t c = 0; c < 2; ++c)
            before[2 * f + c] *= 0.01f;
    // Each run changes its clip's samples, so the gate from the dialog and the directly set one
    // get separate clips with equal contents.
    test::Ref<PAudioClip> shownClip(makeClip(before, 2));
    test::Ref<PAudioClip> directClip(makeClip(before, 2));
    test::Ref<PNoiseGate> gate(new PNoiseGate);
    over(*gate, shownClip.get(), 0, 30000);
    ASSERT_TRUE(runWith<PNoiseGateView>(*gate, [](PNoiseGateView& view) {
        // Edited in dB, but compared with the stored section as a gain: -20 dB must come back as
        // 0.1.
        enter(view, "Threshold", -20.0);
        enter(view, "Attack Time", 10);
        enter(view, "Min. Opening Time", 50);
        enter(view, "Release Time", 40);
        enter(view, "Linked Channels", 0);
    }));
    FDefaults* section = FDefaultPool::getSection("Noise Gate", 0, false);
    ASSERT_NE(section, nullptr);
    // The first values differ from all the expected ones, with linked at 1 because 0 is expected,
    // so a lookup that finds nothing cannot pass.
    int32_t attack = 0, opening = 0, release = 0, linked = 1;
    double threshold = 0.0;
    EXPECT_TRUE(section->lookupDouble("Threshold", threshold));
    // The stored keys are spelled differently from the controls: "AttackTime" for "Attack Time",
    // "OpeningTime" for "Min. Opening Time".
    EXPECT_TRUE(section->lookupInt("AttackTime", attack));
    EXPECT_TRUE(section->lookupInt("OpeningTime", opening));
    EXPECT_TRUE(section->lookupInt("ReleaseTime", release));
    EXPECT_TRUE(section->lookupInt("LinkedChannel", linked));
    EXPECT_NEAR(threshold, 0.1, 1e-6);
    EXPECT_EQ(attack, 10);
    EXPECT_EQ(opening, 50);
    EXPECT_EQ(release, 40);
    EXPECT_EQ(linked, 0);
    ASSERT_TRUE(apply(*gate));

    test::Ref<PNoiseGate> direct(new PNoiseGate);
    // Gives 0.1 through the same dB formula the box stands for; the two thresholds have to match
    // closely for the sample-by-sample equality below.
    direct->setThreshold(float(std::pow(10.0, -20.0 / 20.0)));
    direct->setAttackTime(10);
    direct->setOpeningTime(50);
    direct->setReleaseTime(40);
    direct->setLinked(false);
    over(*direct, directClip.get(), 0, 30000);
    ASSERT_TRUE(apply(*direct));
    const std::vector<float> ours = test::framesOf(shownClip.get()), theirs = test::framesOf(directClip.get());
    EXPECT_EQ(ours, theirs);
    // Equal results would also come from two gates that did nothing, so the samples must differ
    // from the input as well.
    EXPECT_NE(ours, before) << "the gate closed somewhere";
}

// The merge's relation is the slider's left-hand share; run from the shown dialog the range
// is 0.7 of itself and 0.3 of the clipboard audio.
TEST_F(ShapingViews, TheMergeViewSetsTheMixAndTheResultMixesTheClipboard)
{
    const std::vector<float> before = tones(8000, 2);
    // The clipboard audio is a sawtooth from -150/256 to 149/256 in steps that a float holds
    // exactly; its shape is unlike the tones, so each share can be recognised in the mix.
    std::vector<float> copied(size_t(2 * 8000));
    for (size_t i = 0; i < copied.size(); ++i)
        copied[i] = float(int(i % 300) - 150) / 256.0f;
    test::Ref<PAudioClip> clip(makeClip(before, 2));
    test::Ref<PAudioClip> source(makeClip(copied, 2));
    test::Ref<PAudioMerger> merger(new PAudioMerger);
    merger->setClipboardAudio(source->getAudio());
    over(*merger, clip.get(), 500, 6000);

    std::unique_ptr<PMergeSetup> setup(static_cast<PMergeSetup*>(merger->createSetup()));
    auto* view = new PMergeView(setup.get());
    EXPECT_EQ(view->getFrame(), URect(0, 0, PMergeView::kWidth, PMergeView::kHeight));
    for (const int32_t v : {0, 1, 99, 100, 30}) {
        // The setup gives the left-hand share in percent and the process as a fraction: 30 on the
        // slider is 70 in the one and 0.7 in the other.
        slide(view->getRelationView(), v);
        EXPECT_DOUBLE_EQ(setup->getValue("Sources mix (%)"), double(100 - v)) << v;
        EXPECT_DOUBLE_EQ(merger->getRelation(), double(100 - v) / 100.0) << v;
    }
    view->release();

    // The loop above has left the relation at 0.7, the very value expected from the dialog.
    // Setting 0.5 makes sure that the edit in the dialog is what brings 0.7 about.
    merger->setRelation(0.5);
    ASSERT_TRUE(runWith<PMergeView>(*merger, [](PMergeView& shownView) { slide(shownView.getRelationView(), 30); }));
    ASSERT_TRUE(apply(*merger));
    const std::vector<float> after = test::framesOf(clip.get());
    for (size_t f = 0; f < 8000; ++f)
        for (size_t c = 0; c < 2; ++c) {
            const size_t i = 2 * f + c;
            const bool inside = f >= 500 && f < 6500;
            // The clipboard is read from its own start at the start of the range: frame 500 of the
            // clip gets clipboard frame 0, and frame 6499 gets frame 5999. Outside the range the
            // clip keeps its samples.
            const double want = inside ? 0.7 * double(before[i]) + 0.3 * double(copied[2 * (f - 500) + c]) : before[i];
            ASSERT_NEAR(after[i], want, 1e-6) << f << " " << c;
        }
    double stored = 0.0;
    // The relation is stored under "Default Relation", as a fraction and not as the percentage the
    // setup shows.
    EXPECT_TRUE(FDefaultPool::getSection("Merge Clipboard", 0, false)->lookupDouble("Default Relation", stored));
    EXPECT_DOUBLE_EQ(stored, 0.7);
}

// Adds a ready view over a clip with known loud places. Its members are built on one another: the
// setup is made from the work, and the view from the work and the setup.
class DetectionView : public ShapingViews {
protected:
    DetectionView()
    {
        // Two loud stretches of 0.2 s in 1 s of quiet.
        std::vector<float> samples(size_t(44100), 0.001f);
        // The stretches start at 0.1 s and 0.6 s and last 8820 frames each. At 0.5 they are about
        // -6 dB, while the quiet at 0.001 is -60 dB, so thresholds of -20 and -30 dB separate them
        // clearly.
        for (const int32_t start : {4410, 26460})
            for (int32_t f = start; f < start + 8820; ++f)
                samples[size_t(f)] = 0.5f;
        clip = test::Ref<PAudioClip>(makeClip(samples, 1));
        work = test::Ref<PEvtdetection>(new PEvtdetection);
        over(*work, clip.get(), 0, 44100);
        // Made after the range is set, so the setup sees the finished work.
        setup.reset(static_cast<PEvtDetectionSetup*>(work->createSetup()));
        view = static_cast<PEvtDetectionView*>(PAudioProcessDialog::createSetupView(*work, setup.get()));
    }
    ~DetectionView() override
    {
        // Runs before the members are destroyed, so the view goes while its setup and work still
        // exist. The pointer is null when a test has released the view itself.
        if (view)
            view->release();
    }

    test::Ref<PAudioClip> clip;
    test::Ref<PEvtdetection> work;
    std::unique_ptr<PEvtDetectionSetup> setup;
    PEvtDetectionView* view = nullptr;
};

// Linked thresholds move together; unlinked, the open threshold is never below the close
// one; each box keeps its range.
TEST_F(DetectionView, TheThresholdsFollowEachOtherAndEveryBoxKeepsItsRange)
{
    // The fatal check stands in each test because a constructor, where the view is made, cannot
    // use one.
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isA("PEvtDetectionView"));
    EXPECT_EQ(view->getViewer()->getFrame(), URect(0, 0, PEvtDetectionView::kWidth, PEvtDetectionView::kViewerHeight));
    // Before any detection the text has two spaces after the 0, while a finished detection shows
    // "2 Regions Detected" with one.
    EXPECT_EQ(view->getCountShown(), "0  Regions Detected");
    // The default open threshold as a gain is 0.175, about -15.1 dB.
    const double open = 20.0 * std::log10(0.175);
    EXPECT_NEAR(shown(*view, "Open Threshold"), open, 1e-3);
    EXPECT_NEAR(shown(*view, "Close Threshold"), open, 1e-3) << "linked: the close box starts at the open value";
    struct Row {
        const char* control;
        double entered, open, close;
    };
    // While linked, an entry in either box moves both. The floor is -144 and the top 0, so -145 is
    // kept at -144 and 0.5 at 0. The last row leaves both at -1, where the next table starts.
    const Row linked[] = {
        {"Open Threshold", -20.0, -20.0, -20.0},   {"Close Threshold", -30.0, -30.0, -30.0},
        {"Open Threshold", -144.0, -144.0, -144.0}, {"Open Threshold", -145.0, -144.0, -144.0},
        {"Open Threshold", -143.0, -143.0, -143.0}, {"Close Threshold", 0.0, 0.0, 0.0},
        {"Close Threshold", 0.5, 0.0, 0.0},         {"Close Threshold", -1.0, -1.0, -1.0},
    };
    for (const Row& row : linked) {
        enter(*view, row.control, row.entered);
        EXPECT_NEAR(shown(*view, "Open Threshold"), row.open, 1e-4) << row.control << " " << row.entered;
        EXPECT_NEAR(shown(*view, "Close Threshold"), row.close, 1e-4) << row.control << " " << row.entered;
    }
    enter(*view, "Linked", 0);
    // Each row starts from the levels the row before it left, so the order must stay. A close
    // level moves the open one only when it would pass it: from -1 down to -40 nothing follows, up
    // to -0.5 the open one does.
    const Row apart[] = {
        {"Close Threshold", -40.0, -1.0, -40.0}, // below the open one: left alone
        {"Close Threshold", -0.5, -0.5, -0.5},   // above it: the open one follows
        {"Open Threshold", -10.0, -10.0, -10.0}, // below the close one: the close one follows
        {"Close Threshold", -30.0, -10.0, -30.0},
        {"Open Threshold", -5.0, -5.0, -30.0},
    };
    for (const Row& row : apart) {
        enter(*view, row.control, row.entered);
        EXPECT_NEAR(shown(*view, "Open Threshold"), row.open, 1e-4) << row.control << " " << row.entered;
        EXPECT_NEAR(shown(*view, "Close Threshold"), row.close, 1e-4) << row.control << " " << row.entered;
    }
    // The levels stand at -5 and -30 here, so the close box has to jump to the open value as soon
    // as the link is made, without any new entry.
    enter(*view, "Linked", 1);
    EXPECT_NEAR(shown(*view, "Close Threshold"), -5.0, 1e-4) << "linked again: close takes the open value";

    struct Bound {
        const char* control;
        double entered, kept;
    };
    const Bound bounds[] = {
        {"Min. Opening Time", 1, 1},       {"Min. Opening Time", 0, 1},         {"Min. Opening Time", 2, 2},
        {"Min. Opening Time", 60000, 60000}, {"Min. Opening Time", 59999, 59999}, {"Min. Opening Time", 60001, 60000},
        {"Min. Closing Time", 0, 0},       {"Min. Closing Time", -1, 0},        {"Min. Closing Time", 1, 1},
        {"Min. Closing Time", 60000, 60000}, {"Min. Closing Time", 60001, 60000}, {"Pre-Roll", 0, 0},
        {"Pre-Roll", -1, 0},               {"Pre-Roll", 1000, 1000},            {"Pre-Roll", 999, 999},
        {"Pre-Roll", 1001, 1000},          {"Post-Roll", 0, 0},                 {"Post-Roll", -1, 0},
        {"Post-Roll", 1000, 1000},         {"Post-Roll", 1001, 1000},
    };
    // The number start is enabled only with this option on, so it is set before that box is tested
    // further down.
    enter(*view, "Add as Regions", 1);
    for (const Bound& row : bounds) {
        // Goes through each box at its bounds and beside them. Times past the end are held at it,
        // such as 60001 ms at 60000, and negative ones become 0, or 1 for the opening time.
        enter(*view, row.control, row.entered);
        EXPECT_EQ(shown(*view, row.control), row.kept) << row.control << " " << row.entered;
    }
    for (const Bound& row : {Bound{"Auto Number Start", 0, 0}, Bound{"Auto Number Start", -1, 0},
             Bound{"Auto Number Start", 10000, 10000}, Bound{"Auto Number Start", 10001, 10000},
             Bound{"Auto Number Start", 9999, 9999}}) {
        // Tested apart from the times because this value is a number for names and not a duration;
        // it is held between 0 and 10000.
        enter(*view, row.control, row.entered);
        EXPECT_EQ(shown(*view, row.control), row.kept) << row.entered;
    }
}

// The view's viewer is the strip viewer: its threshold lines stand where the setup's levels
// put them, and dragging a handle sets the level as its box would (linked levels together,
// the open level never below the close one), down to the box's -144 dB.
TEST_F(DetectionView, TheStripViewersHandlesShowAndSetTheThresholds)
{
    ASSERT_NE(view, nullptr);
    auto* strip = dynamic_cast<PStripAudioClipViewer*>(view->getViewer());
    ASSERT_NE(strip, nullptr);
    const int32_t width = strip->getWidth(), height = strip->getHeight(); // one lane: a mono clip
    // The two helpers are inverses: from a level in dB to the line's height in the lane, and from
    // a point in the lane back to dB. Both use the viewer's own functions, so the test follows its
    // geometry without copying it.
    auto yOf = [&](double db) { return PStripAudioClipViewer::lineY(std::pow(10.0, db / 20.0), 0, height); };
    auto dbAt = [&](int32_t y) { return 20.0 * std::log10(PStripAudioClipViewer::gainAt(y, 0, height)); };
    // Unlinked so that the two lines can stand at different heights, which is needed to tell the
    // handles apart.
    enter(*view, "Linked", 0);
    enter(*view, "Open Threshold", -6.0);
    enter(*view, "Close Threshold", -20.0);
    // The open handle is grabbed at the left edge of its line and the close handle at the right
    // edge, so the position across decides which one a point can hit.
    EXPECT_EQ(strip->handleAt(UPoint(1, yOf(-6.0))), PStripAudioClipViewer::kOpenHandle);
    EXPECT_EQ(strip->handleAt(UPoint(width - 2, yOf(-20.0))), PStripAudioClipViewer::kCloseHandle);
    EXPECT_EQ(strip->handleAt(UPoint(1, yOf(-20.0))), PStripAudioClipViewer::kNoHandle) << "the open handle is left";

    struct Drag {
        bool linked;
        PStripAudioClipViewer::Handle handle;
        int32_t y;
        double open, close; // dB; NAN: as the drag's point gives
    };
    const int32_t quarter = height / 4;
    // Rows build on one another. The second drags the close handle almost to the top, above the
    // open level just set, and pulls that one up; the third takes the open level down to silence
    // and pulls the close one with it.
    const Drag drags[] = {
        {false, PStripAudioClipViewer::kOpenHandle, quarter, NAN, -20.0},      // above the close level
        {false, PStripAudioClipViewer::kCloseHandle, 2, NAN, NAN},             // above the open: it follows
        {false, PStripAudioClipViewer::kOpenHandle, height / 2, -144.0, -144.0}, // silence: the box's floor
        {true, PStripAudioClipViewer::kOpenHandle, quarter, NAN, NAN},         // linked: both
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.y);
        enter(*view, "Linked", d.linked ? 1 : 0);
        // The point lies on the side of the handle being dragged; its height alone gives the new
        // level.
        strip->dragTo(d.handle, UPoint(d.handle == PStripAudioClipViewer::kOpenHandle ? 1 : width - 2, d.y));
        // At the middle of the lane the gain is 0 and its logarithm has no finite value, so the
        // expected level is floored at the box's lowest.
        const double at = std::max(dbAt(d.y), -144.0);
        EXPECT_NEAR(shown(*view, "Open Threshold"), std::isnan(d.open) ? at : d.open, 1e-3);
        EXPECT_NEAR(shown(*view, "Close Threshold"), std::isnan(d.close) ? at : d.close, 1e-3);
        // The lines follow the levels the setup kept.
        EXPECT_EQ(strip->handleAt(UPoint(1, yOf(shown(*view, "Open Threshold")))), PStripAudioClipViewer::kOpenHandle);
    }
}

// One of "Add as Regions" and "Strip Silence" is always on; the name and the number start
// are enabled only with "Add as Regions".
TEST_F(DetectionView, OneOfTheTwoResultsStaysOnAndTheNamingFollowsAddAsRegions)
{
    ASSERT_NE(view, nullptr);
    struct Step {
        const char* control;
        int32_t value;
        int32_t regions, strip;
    };
    // Each step continues from the state before it. Switching off the only result that is on
    // switches the other one on, as in the first two steps; with both on, switching one off leaves
    // the other alone.
    const Step steps[] = {
        {"Strip Silence", 0, 1, 0},  // the other one goes on
        {"Add as Regions", 0, 0, 1}, // and back
        {"Add as Regions", 1, 1, 1}, {"Strip Silence", 0, 1, 0}, {"Strip Silence", 1, 1, 1},
        {"Add as Regions", 0, 0, 1}, {"Strip Silence", 0, 1, 0},
    };
    for (const Step& step : steps) {
        enter(*view, step.control, step.value);
        const std::string at = std::string(step.control) + " " + std::to_string(step.value);
        EXPECT_EQ(shown(*view, "Add as Regions"), step.regions) << at;
        EXPECT_EQ(shown(*view, "Strip Silence"), step.strip) << at;
        // The number box and the name field must follow the state after the rule has been applied:
        // the first step enables them although "Add as Regions" itself was not touched.
        EXPECT_EQ(enabled(*view, "Auto Number Start"), step.regions != 0) << at;
        EXPECT_EQ(view->getNameField()->isEnabled(), step.regions != 0) << at;
    }
}

// "Detect" takes the controls into the work and detects: the two loud stretches with their
// post-roll, named from the typed name and number start, and the count shown.
TEST_F(DetectionView, DetectFindsTheRegionsWithTheControlsValuesAndShowsTheCount)
{
    ASSERT_NE(view, nullptr);
    // Has to come before the thresholds. While linked, entering -30 for the close level would
    // bring the open one down to -30 too.
    enter(*view, "Linked", 0);
    enter(*view, "Open Threshold", -20.0);
    enter(*view, "Close Threshold", -30.0);
    // The stretches last 200 ms, longer than this minimum, and the quiet between them lasts 300
    // ms, longer than the closing time of 20 ms, so they are found as two regions.
    enter(*view, "Min. Opening Time", 50);
    enter(*view, "Min. Closing Time", 20);
    enter(*view, "Post-Roll", 10);
    enter(*view, "Add as Regions", 1);
    enter(*view, "Auto Number Start", 7);
    view->getNameField()->getValue()->setString("Verse");
    // The controls are taken into the work at this press, which is why the work's parameters are
    // read only after it.
    view->getDetectButton()->getValue()->changeValue(1);
    EXPECT_EQ(view->getCountShown(), "2 Regions Detected");
    ASSERT_EQ(work->getRegions().getCount(), 2);
    const PEvtdetection::Parameters& p = work->parameters();
    EXPECT_EQ(p.regionName, "Verse");
    EXPECT_EQ(p.autoNumberStart, 7);
    // The threshold is kept in whole thousandths of full scale: -20 dB is a gain of 0.1 and gives
    // 100. The expected value uses float as well, so that it is cut off at the same number.
    EXPECT_EQ(p.openThreshold, int32_t(std::trunc(1000.0f * float(std::pow(10.0, -1.0)))));
    EXPECT_EQ(p.postRoll, 10);
    // 10 ms of post-roll is 441 frames, so each region is 8820 + 441 = 9261 frames long; the start
    // is not moved, as no pre-roll was set.
    const int32_t post = int32_t((10.0f * float(kRate)) / 1000.0f);
    const struct {
        int32_t start, length;
        const char* name;
    } expected[] = {{4410, 8820 + post, "Verse 7"}, {26460, 8820 + post, "Verse 8"}};
    // The names count up from the entered start: 7 for the first region and 8 for the second.
    for (int32_t k = 0; k < 2; ++k) {
        auto* region = static_cast<MRegionMarker*>(work->getRegions().at(k));
        EXPECT_EQ(int32_t(region->getStart()), expected[k].start) << k;
        EXPECT_EQ(int32_t(region->getLength()), expected[k].length) << k;
        EXPECT_STREQ(region->getName(), expected[k].name) << k;
    }
}


// In the shown dialog: " Process " before any detection keeps the dialog open ("No region
// detected!"); "Detect" finds the two stretches with the dialog's values, and " Process "
// then sends them, named from the view, as one "Regions from Detect Silence" action and
// closes the dialog.
TEST_F(DetectionView, InTheShownDialogDetectThenProcessSendsTheRegionsAsOneAction)
{
    // The dialog makes its own view for the work, so the fixture's is not needed. Setting the
    // pointer to null keeps the destructor from releasing it a second time.
    view->release();
    view = nullptr;
    test::ActionReceiver receiver;
    // The receiver keeps the last action sent to it, which is how the test sees what " Process "
    // hands on.
    work->setActionReceiver(&receiver);
    bool refused = false;
    const bool answer = runShownDialog(*work, 0, [&](PAudioProcessDialog& dialog, int32_t pass) -> bool {
        // This local hides the shown() helper inside the callback, so values have to be read from
        // the view's own methods here.
        auto* shown = dynamic_cast<PEvtDetectionView*>(dialog.getSetupView());
        EXPECT_NE(shown, nullptr);
        if (!shown)
            return true;
        // The first pass presses " Process " with nothing detected. Returning false then shows
        // that the dialog is still open: the edits below happen only if another pass comes.
        if (pass == 0) {
            press(dialog, Model::kTagProcess);
            // The list is checked for being empty before its last entry is read; the message must
            // be the latest one.
            refused = !alerts.records().empty() && alerts.records().back().request.message == "No region detected!";
            return false;
        }
        enter(*shown, "Linked", 0);
        enter(*shown, "Open Threshold", -20.0);
        enter(*shown, "Close Threshold", -30.0);
        enter(*shown, "Min. Opening Time", 50);
        enter(*shown, "Add as Regions", 1);
        // "Add as Regions" is already on, so switching this off leaves regions as the single
        // result.
        enter(*shown, "Strip Silence", 0);
        shown->getNameField()->getValue()->setString("Chorus");
        // Detection comes before the second " Process "; without its regions the dialog would
        // refuse again, as on the first pass.
        shown->getDetectButton()->getValue()->changeValue(1);
        EXPECT_EQ(shown->getCountShown(), "2 Regions Detected");
        press(dialog, Model::kTagProcess);
        return true;
    });
    EXPECT_TRUE(refused) << "the first press found no region and the dialog stayed open";
    EXPECT_TRUE(answer);
    // Fatal, because the action's name, attributes and list are all read through this pointer.
    ASSERT_NE(receiver.last, nullptr);
    EXPECT_STREQ(receiver.last->getName().text(), "Regions from Detect Silence");
    EXPECT_EQ(receiver.last->getIntAttribute("AddAsRegions"), 1);
    EXPECT_EQ(receiver.last->getIntAttribute("AddAsEvents"), 0);
    auto* list = dynamic_cast<CmLinkedList*>(receiver.last->getAttribute("ListRegions"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getCount(), 2);
    // No number start was entered here, so the names begin at 1. The work found its regions at the
    // same starts as in the test of "Detect" alone.
    const struct {
        int32_t start;
        const char* name;
    } expected[] = {{4410, "Chorus 1"}, {26460, "Chorus 2"}};
    for (int32_t k = 0; k < 2; ++k) {
        auto* region = static_cast<MRegionMarker*>(list->at(k));
        EXPECT_EQ(int32_t(region->getStart()), expected[k].start) << k;
        EXPECT_STREQ(region->getName(), expected[k].name) << k;
    }
    int32_t open = 0;
    // Stored in thousandths as well, so the -20 dB entered in the dialog is found as 100.
    EXPECT_TRUE(FDefaultPool::getSection("Detect Silence", 0, false)->lookupInt("Open Threshold", open));
    EXPECT_EQ(open, 100) << "the dialog's values are kept";
}

// The fade dialogs' curve editor works on the process's own curve: a preset, and a linear
// curve that replaces the spline wherever it is shared, reach the process (restarting a
// preview), and the run multiplies by the edited curve.
TEST_F(ShapingViews, TheFadeDialogsCurveEditorEditsTheProcessCurveAndTheResultFollows)
{
    const std::vector<float> before = tones(12000, 2);
    struct Row {
        std::function<PFadeProcess*()> make;
        int32_t kind;
        bool presets;
    };
    // The flag tells whether the editor has preset buttons: both fades do, and the envelope has
    // none.
    const Row rows[] = {
        {[] { return new PFadeIn; }, PFadeEditView::kFadeIn, true},
        {[] { return new PFadeOut; }, PFadeEditView::kFadeOut, true},
        {[] { return new PEnvelope; }, PFadeEditView::kEnvelope, false},
    };
    for (const Row& row : rows) {
        // A new clip for each kind, because the run overwrites the samples and the check compares
        // with the original ones.
        test::Ref<PAudioClip> clip(makeClip(before, 2));
        test::Ref<PFadeProcess> fade(row.make());
        SCOPED_TRACE(fade->getClassName());
        over(*fade, clip.get(), 2000, 6000);
        PAudioRunState& state = PAudioRunState::instance();
        // Edited once the shown window has delivered what its opening announced (the kind
        // switches' first state), checked a few passes later.
        const bool answer = runShownDialog(*fade, 0, [&](PAudioProcessDialog& dialog, int32_t pass) -> bool {
            auto* view = dynamic_cast<PFadeEditView*>(dialog.getSetupView());
            EXPECT_NE(view, nullptr);
            if (!view)
                return true;
            // Two passes go by before the first edit; an earlier one could be undone by the kind
            // switches when their opening state is delivered.
            if (pass < 2)
                return false;
            if (pass == 2) {
                EXPECT_EQ(view->getKind(), row.kind);
                // The process hands out its curve with a reference the caller has to give back, so
                // it is released after the comparison. The view's getCurve is used without a
                // release.
                MInterpolator* ours = fade->getCurve();
                EXPECT_EQ(view->getCurve(), ours) << "the editor edits the process's curve itself";
                if (ours)
                    ours->release();
                PClipInterpolatorView* waveform = view->getCurveEditor() ? view->getCurveEditor()->getClipView() : nullptr;
                EXPECT_NE(waveform, nullptr);
                if (waveform) {
                    // The waveform behind the curve shows just the range of the fade, not the
                    // whole clip.
                    EXPECT_EQ(waveform->getStartFrame(), 2000);
                    EXPECT_EQ(waveform->getFrameCount(), 6000);
                }
                EXPECT_EQ(view->getPresetButton(3) != nullptr, row.presets);
                // Cleared before each edit, so that a true afterwards can only come from that
                // edit.
                state.restart = false;
                // The envelope has no button here, so the pointer decides whether the preset is
                // tried at all.
                if (UIconSwitch* preset = view->getPresetButton(3)) {
                    preset->getValue()->changeValue(1);
                    EXPECT_TRUE(state.restart) << "a preset restarts the preview";
                }
                state.restart = false;
                // What the linear switch does: a linear curve in the spline's place
                // wherever it is shared.
                view->setCurveKind(true);
                EXPECT_TRUE(state.restart) << "the linear curve restarts the preview";
                return false;
            }
            // Passes 3 and 4 only wait, which gives any late message time to arrive; the curve
            // must still be linear on pass 5.
            if (pass < 5)
                return false;
            // Asked for anew, because the linear curve is a different object from the one compared
            // on pass 2.
            EXPECT_TRUE(view->getCurve() && view->getCurve()->isA("MLinearInterpolator"));
            EXPECT_EQ(view->getKindGroup()->getSelected(), 1);
            press(dialog, Model::kTagProcess);
            return true;
        });
        ASSERT_TRUE(answer);
        MInterpolator* curve = fade->getCurve();
        ASSERT_NE(curve, nullptr);
        EXPECT_TRUE(curve->isA("MLinearInterpolator")) << curve->getClassName();
        ASSERT_TRUE(apply(*fade));
        // Works on a copy, since setting the ranges below must not change the process's own curve,
        // and is made before the reference to that curve is given back.
        auto* expected = static_cast<MInterpolator*>(curve->clone());
        curve->release();
        // Across, the curve now runs over the 6000 frames of the range, counted from its start,
        // and upwards from 0 to 1, so that its value can be used directly as a gain.
        expected->setRanges(0.0, 6000.0, 0.0, 1.0);
        expected->pointsChanged();
        const std::vector<float> after = test::framesOf(clip.get());
        for (size_t f = 0; f < 12000; ++f)
            for (size_t c = 0; c < 2; ++c) {
                const size_t i = 2 * f + c;
                const bool inside = f >= 2000 && f < 8000;
                // Frame 2000 of the clip takes the curve at 0 and frame 7999 at 5999. The product
                // is made in double and rounded to float once, which the exact comparison depends
                // on.
                const float want = inside ? float(double(before[i]) * expected->getValueAt(double(f - 2000))) : before[i];
                ASSERT_EQ(after[i], want) << f << " " << c;
            }
        expected->release();
        // The edited curve is the next fade's of the same kind.
        test::Ref<PFadeProcess> next(row.make());
        MInterpolator* stored = next->getCurve();
        ASSERT_NE(stored, nullptr);
        EXPECT_TRUE(stored->isA("MLinearInterpolator"));
        stored->release();
    }
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// The shaping views and the strip viewer against their class records: chains, type tests and
// clones (the setup views share the binding base of the process dialogs' views).
TEST(ShapingViewClasses, ChainsTypeTestsAndClones)
{
    // The chain lists the base classes from the nearest to the root, without the class itself.
    const std::vector<const char*> bound = {"PBoundSetupView", "UView", "FShared", "CmObject"};
    // The stereo view has one more step than the other setup views because the menu base stands
    // between it and the binding base; the strip viewer comes from the clip viewers and shares
    // only the last three classes with them.
    const ClassCase cases[] = {
        {"PMergeView", bound},
        {"PEvtDetectionView", bound},
        {"PNoiseGateView", bound},
        {"PStereoView", {"PModeMenuView", "PBoundSetupView", "UView", "FShared", "CmObject"}},
        {"PStripAudioClipViewer", {"PAudioClipViewer", "GView", "UView", "FShared", "CmObject"}},
    };
    for (const ClassCase& entry : cases)
        expectClassServices(entry);
}

}} // namespace
} // namespace lumetra::test
