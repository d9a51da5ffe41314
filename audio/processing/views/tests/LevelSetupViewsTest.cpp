// The level setup views: the Gain and Normalize views' box and slider set their process's
// level through the setups' rules (the box in dB, the slider to whole dB toward zero),
// with every bound at, below and above its limit; the Gain view's clip text after a run
// that clipped; the normalize-before and -after view's four controls.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "audio/processing/PAudioRunState.h"
#include "audio/processing/processes/PGain.h"
#include "audio/processing/processes/PNormalize.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "audio/processing/views/PLevelSetupViews.h"
#include "audio/processing/views/tests/ProcessDialogScene.h"
#include "audio/processing/views/tests/ProcessWindowTest.h"
#include "foundation/messaging/FMessage.h"
#include "mixer/ui/PDbValue.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/controls/tests/DialogSeenTest.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Checks that the box, the slider, the percentage text and the process's own level agree after
// each change made in a level view. Expected values are given in dB and turned into linear factors
// by gainOf, because the processes hold factors: 20 dB is 10 and -6 dB is about 0.501. One table
// row at a time goes through expectLevels, which gets the process's level from a callback, so Gain
// and Normalize share the same check. The rows of a table run in order on a single view, so each
// starts from the state the row before it left. A view is released at the end of its test, before
// the setup it was built on is destroyed.
double gainOf(double dB) { return std::pow(10.0, dB / 20.0); }

class LevelSetupViews : public ProcessWindowTest {};

// The box typed in dB: the level, the slider in hundredths and the percentage; the slider
// moved: the box in whole dB toward zero.
struct LevelCase {
    // Chooses the control that receives the entry, and with it the unit: hundredths of a dB for
    // the slider, dB for the box.
    bool slider;
    double entered;
    // The level that must result after limiting and, for the slider, after cutting to whole dB;
    // both the box and the process are held to it.
    double dB;
    // The slider keeps its own hundredths even when the box shows whole dB: -350 stays -350 while
    // the level becomes -3.0.
    int32_t hundredths;
};

// The level comes as a callback so that it is read after the change, not when the arguments are
// built.
void expectLevels(PLevelSetupView& view, const LevelCase& c, const std::function<double()>& level, const char* what)
{
    if (c.slider)
        view.getSliderValue()->changeValue(int32_t(c.entered));
    else
        view.getLevelValue()->changeFloatValue(float(c.entered));
    const std::string at = std::string(what) + (c.slider ? " slider " : " box ") + std::to_string(c.entered);
    // The box stores a float, so an entry such as -49.99 cannot come back exactly; the tolerance
    // absorbs that.
    EXPECT_NEAR(view.getLevelValue()->getFloatValue(), c.dB, 1e-4) << at;
    EXPECT_EQ(view.getSliderValue()->getValue(), c.hundredths) << at;
    EXPECT_NEAR(level(), gainOf(c.dB), 1e-5) << at;
    char text[32];
    // At -6 dB the factor 0.50119 must read "(50.1%)", one decimal inside parentheses.
    std::snprintf(text, sizeof text, "(%.1f%%)", double(100.0f * float(gainOf(c.dB))));
    EXPECT_EQ(view.getPercentShown(), text) << at;
}

TEST_F(LevelSetupViews, TheGainViewsBoxAndSliderSetTheFactorWithinMinus50AndPlus20Decibels)
{
    test::Ref<PGain> gain(new PGain);
    // A factor of 1.0 is 0 dB, which gives the "(100.0%)" expected below before anything is
    // entered.
    gain->setFactor(1.0);
    std::unique_ptr<PGainSetup> setup(static_cast<PGainSetup*>(gain->createSetup()));
    auto* view = new PGainView(setup.get());
    EXPECT_EQ(view->getFrame(), URect(0, 0, 200, 50));
    EXPECT_STREQ(view->getName().text(), "Gain");
    EXPECT_EQ(view->getPercentShown(), "(100.0%)");
    EXPECT_EQ(view->getClipShown(), "No Clip Detected");
    // Hundredths are cut, not rounded: the float nearest 19.99 lies just below it and yields 1998,
    // while the one nearest -49.99 lies just beyond and yields -4999. On the slider, -99 gives 0
    // dB and -101 gives -1 dB.
    const LevelCase cases[] = {
        {false, -6.0, -6.0, -600},     {false, -50.0, -50.0, -5000}, {false, -49.99, -49.99, -4999},
        {false, -51.0, -50.0, -5000},  {false, 20.0, 20.0, 2000},    {false, 19.99, 19.99, 1998},
        {false, 21.0, 20.0, 2000},     {true, -350, -3.0, -350},     {true, -99, 0.0, -99},
        {true, -100, -1.0, -100},      {true, -101, -1.0, -101},     {true, -5000, -50.0, -5000},
        {true, -4999, -49.0, -4999},   {true, -5001, -50.0, -5000},  {true, 2000, 20.0, 2000},
        {true, 1999, 19.0, 1999},      {true, 2001, 20.0, 2000},
    };
    for (const LevelCase& c : cases)
        expectLevels(*view, c, [&] { return gain->getFactor(); }, "gain");
    // "ValueTest" takes the box's level into the process again.
    view->getLevelValue()->changeFloatValue(-6.0f);
    // Setting the factor directly makes box and process disagree, so only the message can bring
    // back the -6 dB checked next.
    gain->setFactor(1.0);
    FMessage test("ValueTest");
    EXPECT_TRUE(view->handleMessage(&test));
    EXPECT_NEAR(gain->getFactor(), gainOf(-6.0), 1e-6);
    view->release();
}

TEST_F(LevelSetupViews, TheGainViewShowsAClipOnceARunClippedAndForgetsItWhenTheLevelChanges)
{
    // The clip is reference counted, so the deleter calls release instead of delete.
    std::unique_ptr<PAudioClip, void (*)(PAudioClip*)> clip(
        test::floatClip(folder.path() + "/Peak.wav", 1, 44100.0, std::vector<float>(1000, 0.6f)),
        [](PAudioClip* c) { c->release(); });
    test::Ref<PGain> gain(new PGain);
    std::unique_ptr<PGainSetup> setup(static_cast<PGainSetup*>(gain->createSetup()));
    auto* view = new PGainView(setup.get());
    // 0.6 at +3 dB is 0.85; the result (0.85) at +6 dB is 1.69, past full scale.
    const struct {
        double dB;
        const char* shown;
    } runs[] = {{3.0, "No Clip Detected"}, {6.0, "Clip Detected"}};
    for (const auto& run : runs) {
        view->getLevelValue()->changeFloatValue(float(run.dB));
        // Checked before the run as well, so a "Clip Detected" afterwards can only come from that
        // run.
        EXPECT_EQ(view->getClipShown(), "No Clip Detected");
        gain->setSource(clip.get());
        gain->setStart(0);
        gain->setLength(1000);
        test::Ref<FNPath> where(new FNPath(folder.path().c_str(), kPathFolder));
        ASSERT_TRUE(gain->process(where.get())) << run.dB;
        // The view picks up the outcome of the run in onIdle, which the test calls itself before
        // reading the text.
        view->onIdle();
        EXPECT_EQ(view->getClipShown(), run.shown) << run.dB;
    }
    // A new level forgets the clip until the next run.
    view->getSliderValue()->changeValue(0);
    EXPECT_EQ(view->getClipShown(), "No Clip Detected");
    view->release();
}

TEST_F(LevelSetupViews, TheNormalizeViewsBoxAndSliderSetTheMaximumWithinMinus50AndZeroDecibels)
{
    test::Ref<PNormalize> normalize(new PNormalize);
    normalize->setMaximumLevel(1.0);
    std::unique_ptr<PNormalizeSetup> setup(static_cast<PNormalizeSetup*>(normalize->createSetup()));
    auto* view = new PNormalizeSetupView(setup.get());
    EXPECT_EQ(view->getFrame(), URect(0, 0, 230, 50));
    EXPECT_STREQ(view->getName().text(), "Normalize");
    // The upper limit is 0 dB here, so a box entry of 1.0 and a slider entry of 1 both end at 0. A
    // slider entry of -1 is within range and stays -1, though the level it sets is cut to 0 dB.
    const LevelCase cases[] = {
        {false, -6.0, -6.0, -600},   {false, -50.0, -50.0, -5000}, {false, -51.0, -50.0, -5000},
        {false, 0.0, 0.0, 0},        {false, -0.5, -0.5, -50},    {false, 1.0, 0.0, 0},
        {true, -350, -3.0, -350},    {true, -5000, -50.0, -5000},  {true, -5001, -50.0, -5000},
        {true, -1, 0.0, -1},         {true, 1, 0.0, 0},            {true, -4999, -49.0, -4999},
    };
    for (const LevelCase& c : cases)
        expectLevels(*view, c, [&] { return normalize->getMaximumLevel(); }, "normalize");
    view->getLevelValue()->changeFloatValue(-6.0f);
    // A literal text, independent of the formatting that expectLevels does for itself.
    EXPECT_EQ(view->getPercentShown(), "(50.1%)");
    view->release();
}

TEST_F(LevelSetupViews, TheNormalizeBeforeAndAfterViewSetsItsProcessByTag)
{
    test::Ref<PAProcessWithNormalize> process(new PAProcessWithNormalize);
    // The switch is off but a level is given, so the view has to show -3 dB for a stage that is
    // not in use.
    process->setNormalizeBefore(false, gainOf(-3.0));
    process->setNormalizeAfter(true, 1.0);
    auto* view = new PNormalizeView(process.get());
    using V = PNormalizeView;
    // The view starts from the process.
    EXPECT_EQ(view->getSwitch(V::kTagBefore)->getValue()->getValue(), 0);
    EXPECT_EQ(view->getSwitch(V::kTagAfter)->getValue()->getValue(), 1);
    EXPECT_NEAR(view->getLevel(V::kTagLevelBefore)->getFloatValue(), -3.0, 1e-4);
    EXPECT_NEAR(view->getLevel(V::kTagLevelAfter)->getFloatValue(), 0.0, 1e-4);
    // Each of the four controls is moved away from its starting value, so a control wired to the
    // wrong tag would show up below.
    view->getSwitch(V::kTagBefore)->getValue()->changeValue(1);
    view->getSwitch(V::kTagAfter)->getValue()->changeValue(0);
    view->getLevel(V::kTagLevelBefore)->changeFloatValue(-12.0f);
    view->getLevel(V::kTagLevelAfter)->changeFloatValue(-1.0f);
    EXPECT_TRUE(process->normalizesBefore());
    EXPECT_FALSE(process->normalizesAfter());
    EXPECT_NEAR(process->getLevelBefore(), gainOf(-12.0), 1e-5);
    // The level after reaches the process although its switch was just turned off; the bounds
    // below rely on that too.
    EXPECT_NEAR(process->getLevelAfter(), gainOf(-1.0), 1e-5);
    // The levels keep to -50 .. 0 dB.
    const struct {
        float entered;
        double dB;
    } bounds[] = {{-50.0f, -50.0}, {-51.0f, -50.0}, {-49.0f, -49.0}, {0.0f, 0.0}, {1.0f, 0.0}, {-1.0f, -1.0}};
    for (const auto& b : bounds) {
        view->getLevel(V::kTagLevelAfter)->changeFloatValue(b.entered);
        EXPECT_NEAR(process->getLevelAfter(), gainOf(b.dB), 1e-5) << b.entered;
    }
    view->release();
}

}} // namespace
} // namespace lumetra::testing
