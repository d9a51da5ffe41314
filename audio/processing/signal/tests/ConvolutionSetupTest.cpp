// The "Acoustic Stamp" dialog's controls: the read-outs, the ranges at and past
// their ends, the gain box and its slider, Reset, loading impulses (one and two
// channels, too long, not audio) and what reaches the process.
#include "audio/processing/signal/PConvolutionSetup.h"
#include "audio/processing/signal/tests/ConvolutionSupport.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Gives each test a fresh process with a short stereo noise clip as its source. Setups are made
// separately through makeSetup(), because a setup copies the process's values when it is
// constructed.
class ConvolutionSetupTest : public ConvolutionFixture {
protected:
    void SetUp() override
    {
        ConvolutionFixture::SetUp();
        source.reset(makeClip(noiseOf(4410, 1u, 0.5f), 2));
        process.reset(new PConvolution);
        process->setSource(source.get());
    }
    // The setup comes from the process's own factory. The cast is unchecked and relies on
    // PConvolution creating a PConvolutionSetup; the returned pointer owns it.
    std::unique_ptr<PConvolutionSetup> makeSetup()
    {
        return std::unique_ptr<PConvolutionSetup>(static_cast<PConvolutionSetup*>(process->createSetup()));
    }
    // Members are destroyed in reverse order, so the process goes before its source clip. The
    // setups are locals of the tests and are gone before either.
    Ref<PAudioClip> source;
    Ref<PConvolution> process;
};

TEST_F(ConvolutionSetupTest, ReadOutsShowTheLengthsInMilliseconds)
{
    // One second at 44100 Hz, so each percent of length is worth 10 ms.
    Ref<FNPath> path(impulseFile(std::vector<float>(44100, 0.01f), 1));
    auto setup = makeSetup();
    ASSERT_TRUE(setup->loadImpulse(*path));
    EXPECT_EQ(setup->getImpulseFrames(), 44100);
    EXPECT_EQ(setup->getReverbLengthText(), "1000 ms");
    EXPECT_EQ(setup->getFirstReflectionLengthText(), "50 ms");
    setup->setValue("Reverb. Length", 37.5);
    // 0.01 percent of a second is 0.1 ms, which rounds down to 0.
    setup->setValue("First Ref. Length", 0.01);
    EXPECT_EQ(setup->getReverbLengthText(), "375 ms");
    EXPECT_EQ(setup->getFirstReflectionLengthText(), "0 ms");
    // The rounding of the formula, at the half.
    struct Row {
        int64_t frames;
        double rate, percent;
        int32_t ms;
    };
    // The row of 441 frames lands exactly on 0.5 ms and must round up to 1. The last row has a
    // rate of zero, which has to give 0 and not a division.
    const Row rows[] = {
        {44100, 44100.0, 100.0, 1000}, {44100, 44100.0, 5.0, 50}, {32768, 44100.0, 100.0, 743},
        {32768, 44100.0, 5.0, 37},     {441, 44100.0, 5.0, 1},    {0, 44100.0, 100.0, 0},
        {48000, 0.0, 100.0, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PConvolutionSetup::milliseconds(row.frames, row.rate, row.percent), row.ms)
            << row.frames << " at " << row.rate << ", " << row.percent << " %";
}

TEST_F(ConvolutionSetupTest, ControlsStayWithinTheirRanges)
{
    auto setup = makeSetup();
    struct Row {
        const char* control;
        double value, shown;
    };
    // The rows try values at a limit, just past it, and at a rounding half, such as 42.25, which
    // must show as 42.3. They run in turn on one setup, and each reads back the control it has
    // just set.
    const Row rows[] = {
        {"Zoom", 0.0, 1.0},
        {"Zoom", 1.0, 1.0},
        {"Zoom", 1000.0, 1000.0},
        {"Zoom", 1001.0, 1000.0},
        {"First Reflections", -0.1, 0.0},
        {"First Reflections", 100.0, 100.0},
        {"First Reflections", 100.1, 100.0},
        {"First Reflections", 42.25, 42.3},
        {"First Ref. Length", -1.0, 0.0},
        {"First Ref. Length", 25.0, 25.0},
        {"First Ref. Length", 25.01, 25.0},
        {"First Ref. Length", 12.345, 12.35},
        {"After Hall", 0.0, 0.0},
        {"After Hall", 101.0, 100.0},
        {"Reverb. Length", 4.99, 5.0},
        {"Reverb. Length", 5.0, 5.0},
        {"Reverb. Length", 5.01, 5.01},
        {"Reverb. Length", 100.01, 100.0},
        {"Gain", -60.0, -60.0},
        {"Gain", -60.1, -60.0},
        {"Gain", 10.0, 10.0},
        {"Gain", 10.1, 10.0},
        {"Gain Slider", -601.0, -600.0},
        {"Gain Slider", 100.0, 100.0},
        {"Gain Slider", 101.0, 100.0},
        {"LPF", -1.0, 0.0},
        {"BPF", 100.0, 100.0},
        {"HPF", 101.0, 100.0},
        {"Impulse Channel", -1.0, 0.0},
        {"Impulse Channel", 2.0, 2.0},
        {"Impulse Channel", 3.0, 2.0},
    };
    for (const Row& row : rows) {
        setup->setValue(row.control, row.value);
        // The tolerance is far smaller than the finest step of a hundredth, so a wrong rounding or
        // clamp still fails.
        EXPECT_NEAR(setup->getValue(row.control), row.shown, 1e-9) << row.control << " := " << row.value;
    }
    // Names must match in full: "Impulse Channel" is a control, its first word alone is not.
    EXPECT_FALSE(setup->hasControl("Impulse"));
}

TEST_F(ConvolutionSetupTest, TheGainBoxAndItsSliderFollowEachOther)
{
    auto setup = makeSetup();
    setup->setValue("Gain Slider", -125.0);
    EXPECT_DOUBLE_EQ(setup->getValue("Gain"), -12.5);
    // -12.34 dB is -123.4 tenths. The slider cuts this toward zero, hence -123.
    setup->setValue("Gain", -12.34);
    EXPECT_EQ(setup->getValue("Gain Slider"), -123.0);
    setup->setValue("Gain", -6.0);
    // The process holds a linear factor, not dB: -6 dB is about 0.501.
    EXPECT_NEAR(process->getParameters().gain, std::pow(10.0, -6.0 / 20.0), 1e-12);
}

TEST_F(ConvolutionSetupTest, ChangesReachTheProcessAndRestartThePreview)
{
    auto setup = makeSetup();
    // The run state is a shared instance, so a flag left over from earlier would let the check
    // below pass without setValue() having raised it.
    PAudioRunState::instance().restart = false;
    setup->setValue("Reverb. Length", 80.0);
    EXPECT_TRUE(PAudioRunState::instance().restart);
    setup->setValue("First Reflections", 30.0);
    setup->setValue("After Hall", 60.0);
    setup->setValue("First Ref. Length", 10.0);
    setup->setValue("LPF", 70.0);
    setup->setValue("Impulse Channel", 1.0);
    setup->setValue("Zoom", 200.0);
    EXPECT_EQ(setup->valueTest(), 0);
    const PConvolution::Parameters p = process->getParameters();
    // The process holds fractions where the dialog shows percent, so 80 arrives as 0.8. The band
    // levels, channel and zoom below go over unscaled.
    EXPECT_DOUBLE_EQ(p.length, 0.8);
    EXPECT_DOUBLE_EQ(p.firstReflection, 0.3);
    EXPECT_DOUBLE_EQ(p.afterHall, 0.6);
    EXPECT_DOUBLE_EQ(p.split, 0.1);
    EXPECT_EQ(p.low, 70.0);
    EXPECT_EQ(p.channelMode, 1);
    EXPECT_EQ(p.zoom, 200.0);

    PAudioRunState::instance().restart = false;
    // Moves the gain away from 0 dB so that reset() has something to undo.
    setup->setValue("Gain", 3.0);
    setup->reset();
    EXPECT_TRUE(PAudioRunState::instance().restart);
    for (const char* control : {"First Reflections", "After Hall", "Reverb. Length", "LPF", "BPF", "HPF"})
        EXPECT_EQ(setup->getValue(control), 100.0) << control;
    EXPECT_EQ(setup->getValue("First Ref. Length"), 5.0);
    EXPECT_EQ(setup->getValue("Gain"), 0.0);
    EXPECT_EQ(setup->getValue("Gain Slider"), 0.0);
    EXPECT_EQ(setup->getValue("Zoom"),
              200.0); // Reset leaves the zoom and the channel
    EXPECT_EQ(setup->getValue("Impulse Channel"), 1.0);
    // 0 dB is a factor of exactly 1, so no tolerance is needed.
    EXPECT_EQ(process->getParameters().gain, 1.0);
}

TEST_F(ConvolutionSetupTest, LoadingImpulsesOfOneAndTwoChannels)
{
    auto setup = makeSetup();
    EXPECT_FALSE(setup->canPlayImpulse());
    EXPECT_EQ(setup->getImpulseLabel(), "");
    // The accented letters show that the label uses the name as the path object holds it, with one
    // byte for each such letter where this literal has two.
    Ref<FNPath> stereo(impulseFile(noiseOf(2000, 1u, 0.1f), 2, 44100.0, "Kirche \xc3\xa9t\xc3\xa9.wav"));
    ASSERT_TRUE(setup->loadImpulse(*stereo));
    EXPECT_TRUE(setup->canPlayImpulse());
    EXPECT_TRUE(setup->hasChannelMenu());
    EXPECT_EQ(setup->getUpperChannelLabel(), "Left");
    EXPECT_EQ(setup->getLowerChannelLabel(), "Right");
    EXPECT_EQ(setup->getMiddleLabel(), "");
    EXPECT_EQ(setup->getImpulseLabel(),
              "Impulse: Kirche \x8et\x8e.wav"); // the application's encoding
    // getImpulsePath() returns a reference that the caller must release, and Ref takes that over.
    Ref<FNPath> held(process->getImpulsePath());
    ASSERT_TRUE(held);
    EXPECT_STREQ(held->getName(), stereo->getName());
    // The folder is remembered for the next choice.
    FNPath remembered(kPathFolder);
    ASSERT_TRUE(remembered.loadDefault("Impulse Dir"));
    EXPECT_NE(std::string(remembered.fullPath().text()).find("Impulses"), std::string::npos);

    // Going from stereo to mono and back shows that the channel labels follow the clip now
    // displayed and nothing lingers from the one before.
    Ref<FNPath> mono(impulseFile(noiseOf(1000, 2u, 0.1f), 1));
    ASSERT_TRUE(setup->loadImpulse(*mono));
    EXPECT_FALSE(setup->hasChannelMenu());
    EXPECT_EQ(setup->getMiddleLabel(), "Middle");
    EXPECT_EQ(setup->getUpperChannelLabel(), "");
    ASSERT_TRUE(setup->loadImpulse(*stereo));
    EXPECT_TRUE(setup->hasChannelMenu());

    // A new setup over the process shows the impulse its path names.
    auto again = makeSetup();
    EXPECT_TRUE(again->canPlayImpulse());
    // The 2000 samples are interleaved over two channels, which makes 1000 frames, and no rate
    // conversion changes the count.
    EXPECT_EQ(again->getImpulseFrames(), 2000 / 2);
}

TEST_F(ConvolutionSetupTest, AnImpulseLongerThan12SecondsIsRefusedAndTheOldOneStays)
{
    auto setup = makeSetup();
    // The low rate keeps the files small: 12 seconds are 96000 frames, and the rows below step
    // over that limit by a single frame.
    Ref<FNPath> good(impulseFile(noiseOf(1000, 1u, 0.1f), 1, 8000.0));
    ASSERT_TRUE(setup->loadImpulse(*good));
    struct Row {
        int64_t frames;
        bool loads;
    };
    const Row rows[] = {{12 * 8000 - 1, true}, {12 * 8000, true}, {12 * 8000 + 1, false}, {13 * 8000, false}};
    for (const Row& row : rows) {
        // Cleared for each row, so the count of alerts below belongs to this load alone.
        alerts.clear();
        Ref<FNPath> path(impulseFile(std::vector<float>(size_t(row.frames), 0.0f), 1, 8000.0));
        EXPECT_EQ(setup->loadImpulse(*path), row.loads) << row.frames;
        Ref<FNPath> held(process->getImpulsePath());
        ASSERT_TRUE(held);
        if (row.loads) {
            EXPECT_TRUE(alerts.records().empty()) << row.frames;
            EXPECT_STREQ(held->getName(), path->getName());
            // An accepted row has replaced the impulse. Loading the known one again gives a later
            // refusal a fixed name and length to be compared with.
            ASSERT_TRUE(setup->loadImpulse(*good));
            continue;
        }
        ASSERT_EQ(alerts.records().size(), 1u) << row.frames;
        EXPECT_EQ(alerts.records()[0].request.message, "The maximum duration allowed for impulse is 12 seconds");
        // The path still names the impulse shown, not the refused file.
        EXPECT_STREQ(held->getName(), good->getName());
        // The integer division gives 5512, matching the fraction that loadImpulse() cuts off when
        // it converts 8000 Hz to 44100 Hz.
        EXPECT_EQ(setup->getImpulseFrames(), 1000 * 44100 / 8000);
    }
    // Not an audio file: nothing changes and nobody is asked.
    alerts.clear();
    // A real, readable file, so the refusal comes from its content not being an audio clip and not
    // from a missing path.
    const std::string text = folder / "Impulses/notes.txt";
    std::FILE* file = std::fopen(text.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("not audio", file);
    std::fclose(file);
    FNPath notAudio(text.c_str(), kPathFile);
    EXPECT_FALSE(setup->loadImpulse(notAudio));
    // The alert is kept for impulses that are too long; a file that yields no clip is refused by
    // the return value alone.
    EXPECT_TRUE(alerts.records().empty());
    Ref<FNPath> held(process->getImpulsePath());
    EXPECT_STREQ(held->getName(), good->getName());
}

}} // namespace
} // namespace lumetra::test
