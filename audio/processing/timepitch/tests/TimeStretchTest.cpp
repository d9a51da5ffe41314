// The time and pitch library's binding (found, partial, missing, closed), "Time Stretch"
// over the scripted library (what each call carries, failures, the factor followed between
// blocks), its stored forms and settings, its dialog model's coupling, and the real library
// on sines.
#include "audio/processing/timepitch/PQuoravelTimeProcess.h"
#include "audio/processing/timepitch/tests/TimePitchTestSupport.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Drives the time stretch process on short generated clips and compares what comes back with
// hand-computed ratios, frame counts and samples. Tests that render first choose a library through
// the fixture, then set up a process and run it over a range. Tests of the setup model render
// nothing: they set one control and read the others. The run state flags, the external progress
// pointer and the settings pool are shared by the whole program, so a value left there by one test
// is seen by the next.
constexpr double kRate = 44100.0;

// Changes the factor when the run reports a given position.
class FactorChanger : public PAudioProgress {
public:
    // Holds a plain pointer to the process, so the process has to outlive this object. The
    // position is matched exactly, so it must be one the run really reports, such as the end of a
    // block.
    FactorChanger(PQuoravelTimeProcess* process, int64_t at, float factor) : process_(process), at_(at), factor_(factor)
    {
    }
    void start() override {}
    void end() override {}
    void setText(const char*) override {}
    void setCancelFlag(std::atomic<bool>* flag) override { cancel_ = flag; }
    void setMinimum(int64_t) override {}
    void setMaximum(int64_t) override {}
    // Runs inside the process's own loop, between two blocks, which is what lets a test change the
    // factor or cancel at a known frame. The cancel flag is null until the run hands one over,
    // hence the check before storing.
    void setValue(int64_t value) override
    {
        if (value == at_)
            process_->setFactor(factor_);
        if (value == cancelAt && cancel_)
            cancel_->store(true);
    }
    // Stays at -1 for no cancelling, a position below the start of a range.
    int64_t cancelAt = -1;

private:
    PQuoravelTimeProcess* process_;
    int64_t at_;
    float factor_;
    std::atomic<bool>* cancel_ = nullptr;
};

class TimeStretchTest : public TimePitchFixture {};

TEST_F(TimeStretchTest, TheLibraryOpensAtItsFirstUseIsAvailableOnlyWithAllThreeEntryPointsAndClosesAtShutDown)
{
    struct Row {
        const char* what;
        const char* file;
        bool available;
        bool resident;
    };
    // The third row shows that finding the file is not enough: with an entry point absent the
    // binding reports unavailable and also lets go of the library it had opened.
    const Row rows[] = {
        {"no library", nullptr, false, false},
        {"the scripted library", QUORAVEL_STUB, true, true},
        {"a library without DeleteTimestretch", QUORAVEL_PARTIAL_STUB, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        useLibrary(row.file);
        // Has to come before isAvailable, because that call is the first use and opens the
        // library. The check asks the loader with RTLD_NOLOAD, so asking does not load anything.
        EXPECT_FALSE(libraryResident()) << "the start-up hook opens nothing by itself";
        EXPECT_EQ(quoravel::isAvailable(), row.available);
        EXPECT_EQ(libraryResident(), row.resident);
        // The process is listed and made either way.
        Ref<CmObject> made(FComponentManager::createComponent(nullptr, "Audio Process", "Time Stretch"));
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->isA("PQuoravelTimeProcess"));
        QvTimestretchSetup setup;
        quoravel::clearSetup(setup);
        if (!row.available) {
            // With nothing bound the wrappers still can be called and answer -1, so a caller gets
            // an ordinary failure rather than a jump through a null pointer.
            EXPECT_EQ(quoravel::newTimestretch(&setup), -1);
            EXPECT_EQ(quoravel::deleteTimestretch(&setup), -1);
        }
        // The shut-down hook's function unloads it.
        ASSERT_TRUE(quoravel::shutDown());
        // Asking again after the shut-down must not reopen the file, although it still lies in the
        // data folder. The residency check that follows would catch a reopening.
        EXPECT_FALSE(quoravel::isAvailable());
        EXPECT_FALSE(libraryResident());
    }
    // A library named in a setting or beside the current folder is never looked for: only
    // the data folder is filled here, and without it nothing is found.
    const std::string cwd = std::filesystem::current_path().string();
    // Makes the folder that holds a real copy of the stub the current one, while the data folder
    // stays empty. A search by bare file name would find the copy and turn the check below true.
    // The old current folder is put back at the end, since it belongs to the whole program.
    std::filesystem::current_path(folder.path());
    std::filesystem::copy_file(QUORAVEL_STUB, std::filesystem::path(folder.path()) / "Quoravel.so");
    useLibrary(nullptr);
    EXPECT_FALSE(quoravel::isAvailable());
    std::filesystem::current_path(cwd);
}

TEST_F(TimeStretchTest, WithoutTheLibraryOnlyTheUnofferedAlgorithmBeginsAndNothingRenders)
{
    useLibrary(nullptr);
    std::vector<float> samples = sines(20000, 2, 300.0, kRate, 0.5f);
    Ref<PAudioClip> clip(makeClip(samples, 2));
    struct Row {
        int32_t algorithm;
        int32_t mode;
        bool begins;
    };
    // Algorithm 2 begins without a library in modes 5 and 6, while algorithms 0 and 1 are refused
    // at the start.
    const Row rows[] = {{0, 5, false}, {1, 7, false}, {2, 5, true}, {2, 6, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.algorithm * 10 + row.mode);
        Ref<PQuoravelTimeProcess> process(new PQuoravelTimeProcess);
        process->setAlgorithm(row.algorithm);
        process->setMode(row.mode);
        process->setSource(clip.get());
        EXPECT_EQ(process->beginProcessing(), row.begins);
        process->finishProcessing();
        // The flag is global, so it goes back to false before the run below; otherwise that run
        // would fail because of previewing and not because of the absent library.
        PAudioRunState::instance().previewing = true;
        EXPECT_FALSE(process->beginProcessing()) << "never while previewing";
        PAudioRunState::instance().previewing = false;
        // For algorithm 2 this is a second barrier: beginProcessing answered true above, yet the
        // whole run still ends in failure.
        EXPECT_FALSE(run(*process, clip.get(), 0, 20000));
    }
    EXPECT_EQ(framesOf(clip.get()), samples);
    EXPECT_TRUE(editFiles().empty());
}

// Every block carries the factor current when it is handed over: a change reported after
// the first block shows at the second. The result is what the library delivers, in place of
// the range.
TEST_F(TimeStretchTest, BlocksOf8192CarryTheFactorCurrentAtEachBlock)
{
    StubLibrary stub = useStub();
    // The range is 20000 frames, that is two full blocks and a short one of 3616. The 1000 frames
    // before it and the 500 after it show whether the edit stays inside its range.
    const int32_t channels = 2, before = 1000, length = 8192 * 2 + 3616, after = 500;
    const std::vector<float> samples = sines(before + length + after, channels, 200.0, kRate, 0.4f);
    Ref<PAudioClip> clip(makeClip(samples, channels));
    Ref<PQuoravelTimeProcess> process(new PQuoravelTimeProcess);
    process->setFactor(1.25f);
    // Position 8192 is reported once the first block is done, so block 0 goes out with 1.25 and
    // blocks 1 and 2 with 1.5.
    FactorChanger changer(process.get(), 8192, 1.5f);
    PAudioWork::setExternalProgress(&changer);
    ASSERT_TRUE(run(*process, clip.get(), before, length));
    PAudioWork::setExternalProgress(nullptr);

    const StubLibrary::Counts counts = stub.get();
    EXPECT_EQ(counts.news, 1);
    EXPECT_EQ(counts.processes, 3);
    EXPECT_EQ(counts.deletes, 1);
    const float ratios[] = {1.25f, 1.5f, 1.5f};
    const int32_t frames[] = {8192, 8192, 3616};
    for (int32_t i = 0; i < 3; ++i) {
        float time = 0.0f, pitch = 0.0f;
        int32_t n = 0;
        ASSERT_TRUE(stub.call(i, &time, &pitch, &n));
        EXPECT_EQ(time, ratios[i]) << "block " << i;
        EXPECT_EQ(pitch, 1.0f);
        EXPECT_EQ(n, frames[i]);
    }
    const QvTimestretchSetup& setup = *stub.setup();
    EXPECT_EQ(setup.channelCount, channels);
    EXPECT_EQ(setup.sampleRate, kRate);
    EXPECT_EQ(setup.frames, length);
    // The record keeps the factor the run began with, even though two of the three blocks carried
    // 1.5. A changed factor travels with the process call, not through this field.
    EXPECT_EQ(setup.timeRatio, 1.25f);
    EXPECT_EQ(setup.one, 1.0f);
    EXPECT_EQ(setup.gain, 1.0f);
    EXPECT_EQ(setup.formantMode, 0.0f);
    for (int32_t word : setup.reserved)
        EXPECT_EQ(word, 0);

    // 8192 x 1.25 + 11808 x 1.5 frames replace the range; the rest is untouched.
    const int64_t stretched = 10240 + 17712;
    const std::vector<float> result = framesOf(clip.get());
    ASSERT_EQ(int64_t(result.size()), (before + stretched + after) * channels);
    for (int64_t i = 0; i < before * channels; ++i)
        ASSERT_EQ(result[size_t(i)], samples[size_t(i)]);
    // The tail moves as a whole: input frame 21000 is now output frame 1000 + 27952 = 28952.
    // Comparing it sample by sample catches a length that is off by even one frame.
    for (int64_t i = 0; i < after * channels; ++i)
        ASSERT_EQ(result[size_t((before + stretched) * channels + i)], samples[size_t((before + length) * channels + i)]);
    // The stub repeats input frames: output frame 5 of the first block is input frame 4.
    for (int32_t c = 0; c < channels; ++c)
        EXPECT_EQ(result[size_t((before + 5) * channels + c)], samples[size_t((before + 4) * channels + c)]);
}

TEST_F(TimeStretchTest, TheModeCodeQualityAndAccuracyFollowTheAlgorithmAndModeWord)
{
    StubLibrary stub = useStub();
    Ref<PAudioClip> clip(makeClip(sines(4000, 1, 440.0, kRate, 0.5f), 1));
    struct Row {
        int32_t algorithm, mode, accuracy;
        int32_t code;
        float quality;
        bool runs;
    };
    // The mode word alone does not settle the code: mode 7 gives 4 under algorithm 0 but 11 under
    // algorithm 1, and mode 5 gives 4 or 6. Algorithm 2 runs in mode 6 only. Quality depends on
    // the algorithm alone, 1.0 for algorithm 1 and 2.0 for the others that run.
    const Row rows[] = {
        {0, 5, 0, 4, 2.0f, true},   {0, 7, -5, 4, 2.0f, true}, {0, 6, 5, 6, 2.0f, true},
        {1, 5, 3, 6, 1.0f, true},   {1, 6, 0, 6, 1.0f, true},  {1, 7, -3, 11, 1.0f, true},
        {2, 6, 0, 6, 2.0f, true},   {2, 5, 0, 0, 0.0f, false}, {2, 7, 0, 0, 0.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.algorithm) + "/" + std::to_string(row.mode));
        // Clears the counts, so the number of news below belongs to this row alone.
        stub.reset();
        Ref<PQuoravelTimeProcess> process(new PQuoravelTimeProcess);
        process->setAlgorithm(row.algorithm);
        process->setMode(row.mode);
        process->setAccuracy(row.accuracy);
        // The rows share one clip and each successful run replaces its frames. At 1.0 the length
        // stays at 4000, so the next row finds its full range again.
        process->setFactor(1.0f);
        // Rows that do not run hold 0 as their code, which is only a filler; modeCode itself
        // answers 4 for them.
        EXPECT_EQ(process->modeCode(), row.algorithm == 2 && !row.runs ? 4 : row.code);
        EXPECT_EQ(run(*process, clip.get(), 0, 4000), row.runs);
        EXPECT_EQ(stub.get().news, row.runs ? 1 : 0);
        // A refused row made no record, so there is nothing of its own to compare below.
        if (!row.runs)
            continue;
        EXPECT_EQ(stub.setup()->mode, row.code);
        EXPECT_EQ(stub.setup()->quality, row.quality);
        // Accuracy is an integer in the process and a float in the record, and its sign has to
        // survive: -5 arrives as -5.0.
        EXPECT_EQ(stub.setup()->accuracy, float(row.accuracy));
    }
}

// NewTimestretch failing skips DeleteTimestretch; every later failure still deletes; none
// changes the clip.
TEST_F(TimeStretchTest, LibraryFailuresEndTheRunAndDeleteOnlyWhatWasMade)
{
    StubLibrary stub = useStub();
    const std::vector<float> samples = sines(20000, 2, 300.0, kRate, 0.5f);
    Ref<PAudioClip> clip(makeClip(samples, 2));
    struct Row {
        const char* what;
        int32_t newAnswer, failProcessAt, deleteAnswer;
        int64_t cancelAt;
        int32_t processes, deletes;
        int32_t shortfall = 0;
    };
    // Block indexes count from 0 and -1 means no failure, so a failProcessAt of 2 hits the last of
    // the three blocks in 20000 frames. The fourth row matters most: all blocks succeed, and the
    // failed delete alone still makes the run fail.
    const Row rows[] = {
        {"new fails", 1, -1, 0, -1, 0, 0},
        {"the first block fails", 0, 0, 0, -1, 1, 1},
        {"the last block fails", 0, 2, 0, -1, 3, 1},
        {"delete fails", 0, -1, -2, -1, 3, 1},
        {"cancelled after the first block", 0, -1, 0, 8192, 1, 1},
        {"the output stores nothing", 0, -1, 0, -1, 3, 1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        stub.reset();
        stub.script(row.newAnswer, row.failProcessAt, row.deleteAnswer, row.shortfall);
        Ref<PQuoravelTimeProcess> process(new PQuoravelTimeProcess);
        // The factor 0.0 is never meant to arrive; position -1 switches that half of the class off
        // and leaves only the cancelling.
        FactorChanger canceller(process.get(), -1, 0.0f);
        canceller.cancelAt = row.cancelAt;
        PAudioWork::setExternalProgress(&canceller);
        // An expectation and not an assertion, so the next line is reached even on failure and the
        // progress pointer is cleared before the local object it points to goes away.
        EXPECT_FALSE(run(*process, clip.get(), 0, 20000));
        PAudioWork::setExternalProgress(nullptr);
        const StubLibrary::Counts counts = stub.get();
        EXPECT_EQ(counts.news, 1);
        EXPECT_EQ(counts.processes, row.processes);
        EXPECT_EQ(counts.deletes, row.deletes);
        EXPECT_EQ(counts.refused, row.shortfall < 0 ? 1 : 0) << "the output answers -1 when it stores nothing";
        // All rows use the same clip, so every sample has to match after each one; a partial edit
        // would also spoil the rows after it.
        EXPECT_EQ(framesOf(clip.get()), samples);
        EXPECT_TRUE(editFiles().empty());
    }
}

// A preview pass ends at the restart flag and still counts as done; a real run ignores a
// flag left over from the dialog.
TEST_F(TimeStretchTest, RestartEndsOnlyAPreviewPass)
{
    StubLibrary stub = useStub();
    Ref<PAudioClip> clip(makeClip(sines(20000, 1, 300.0, kRate, 0.5f), 1));
    Ref<PQuoravelTimeProcess> process(new PQuoravelTimeProcess);
    process->setSource(clip.get());
    process->setStart(0);
    process->setLength(20000);
    AudioCluster* audio = clip->getAudio();
    Ref<AudioAccessor> reader(new AudioAccessor(audio, 0, 0));
    reader->takeStreamFormat();
    // Restart raised by the dialog after the first block of a preview.
    class Restarter : public PAudioProgress {
    public:
        void start() override {}
        void end() override {}
        void setText(const char*) override {}
        void setCancelFlag(std::atomic<bool>*) override {}
        void setMinimum(int64_t) override {}
        void setMaximum(int64_t) override {}
        void setValue(int64_t) override { PAudioRunState::instance().restart = true; }
    } restarter;
    PAudioWork::setExternalProgress(&restarter);
    // The flag is up before the first block and is raised again at each progress report, yet all
    // three blocks of 20000 frames are processed, because previewing is off.
    PAudioRunState::instance().restart = true;
    EXPECT_TRUE(process->render(*reader, nullptr));
    EXPECT_EQ(stub.get().processes, 3) << "a real run goes through";
    stub.reset();
    PAudioRunState::instance().previewing = true;
    // A flag left from before the pass belongs to the pass it ended, not to this one.
    PAudioRunState::instance().restart = true;
    EXPECT_TRUE(process->render(*reader, nullptr));
    PAudioRunState::instance().previewing = false;
    PAudioWork::setExternalProgress(nullptr);
    EXPECT_EQ(stub.get().processes, 3) << "the flag at the start belongs to the last pass";
    EXPECT_EQ(stub.get().deletes, 1);
}

TEST_F(TimeStretchTest, StoredFormsAndSettings)
{
    // The start-up hook stored the defaults; a new process takes them.
    FDefaults* section = FDefaultPool::getSection("Time Stretch", 0, false);
    ASSERT_NE(section, nullptr);
    EXPECT_DOUBLE_EQ(section->getDouble("TC Factor"), 1.2);
    EXPECT_EQ(section->getInt("TC Mode"), 5);
    {
        Ref<PQuoravelTimeProcess> fresh(new PQuoravelTimeProcess);
        // The settings store a double and the process a float, so the comparison is with 1.2f; 1.2
        // as a double would not be equal.
        EXPECT_EQ(fresh->getFactor(), 1.2f);
        EXPECT_EQ(fresh->getMode(), 5);
        EXPECT_EQ(fresh->getOptions(), 0);
        EXPECT_STREQ(fresh->getName().text(), "Time Stretch");
        EXPECT_TRUE(fresh->isPreviewAllowed());
    }
    // Stored values, a mode below 1 read as 5, and algorithm 2 without preview.
    const int32_t modes[][2] = {{0, 5}, {-3, 5}, {1, 1}, {7, 7}};
    // The pairs are stored value and value read: 0 and -3 both turn into 5, while 1 is the lowest
    // that is kept. "TC Quality" is the key that feeds the algorithm, so 2 there is also what
    // switches the preview off.
    for (const auto& mode : modes) {
        section->setDouble("TC Factor", 0.8);
        section->setInt("TC Accuracy", -4);
        section->setInt("TC Quality", 2);
        section->setInt("TC Effect", 1);
        section->setInt("TC Mode", mode[0]);
        Ref<PQuoravelTimeProcess> stored(new PQuoravelTimeProcess);
        EXPECT_EQ(stored->getFactor(), 0.8f);
        EXPECT_EQ(stored->getAccuracy(), -4);
        EXPECT_EQ(stored->getAlgorithm(), 2);
        EXPECT_EQ(stored->getEffect(), 1);
        EXPECT_EQ(stored->getMode(), mode[1]);
        EXPECT_FALSE(stored->isPreviewAllowed());
    }
    Ref<PQuoravelTimeProcess> process(new PQuoravelTimeProcess);
    process->setFactor(2.5f);
    process->setAccuracy(3);
    process->setAlgorithm(1);
    process->setEffect(1);
    process->setMode(7);
    process->rememberSettings();
    EXPECT_DOUBLE_EQ(section->getDouble("TC Factor"), 2.5);
    EXPECT_EQ(section->getInt("TC Accuracy"), 3);
    EXPECT_EQ(section->getInt("TC Quality"), 1);
    EXPECT_EQ(section->getInt("TC Effect"), 1);
    EXPECT_EQ(section->getInt("TC Mode"), 7);

    // The archive form round trips every field.
    Ref<FMemoryStream> memory(new FMemoryStream);
    {
        FBinaryArchive out(memory.get(), true);
        ASSERT_TRUE(out.writeObject(process.get(), false));
    }
    memory->seek(0, 0);
    FBinaryArchive in(memory.get(), false);
    Ref<CmObject> back(in.readObject("PQuoravelTimeProcess", false));
    ASSERT_TRUE(back);
    // The cast is unchecked and relies on the class name given to readObject and on the null check
    // before it.
    auto* read = static_cast<PQuoravelTimeProcess*>(back.get());
    EXPECT_EQ(read->getFactor(), 2.5f);
    EXPECT_EQ(read->getAccuracy(), 3);
    EXPECT_EQ(read->getAlgorithm(), 1);
    EXPECT_EQ(read->getEffect(), 1);
    EXPECT_EQ(read->getMode(), 7);

    // The close-gaps command's tool preferences, spelt as they are stored.
    FDefaults* tool = FDefaultPool::getSection("Time Strech Tool", 0, true);
    ASSERT_NE(tool, nullptr);
    // Overwrites the 3 and 1 set earlier with the 0 that both preferences read as here, so the
    // call replaces values and does not merely fill in unset ones. "Quality" again lands in the
    // algorithm.
    process->applyToolPreferences();
    EXPECT_EQ(process->getAccuracy(), 0);
    EXPECT_EQ(process->getAlgorithm(), 0);
    tool->setInt("Quality", 1);
    tool->setInt("Accuracy", -2);
    process->applyToolPreferences();
    EXPECT_EQ(process->getAccuracy(), -2);
    EXPECT_EQ(process->getAlgorithm(), 1);
    // The other tests start from the defaults.
    section->setDouble("TC Factor", 1.2);
    for (const char* key : {"TC Accuracy", "TC Quality", "TC Effect"})
        section->setInt(key, 0);
    section->setInt("TC Mode", 5);
    tool->setInt("Quality", 0);
    tool->setInt("Accuracy", 0);
}

// The dialog's values follow each other: 2 s of input at 44.1 kHz and 120 BPM.
TEST_F(TimeStretchTest, TheSetupCouplesFactorLengthTempoAndRange)
{
    Ref<PQuoravelTimeProcess> process(new PQuoravelTimeProcess);
    process->setFactor(1.2f);
    process->setEffect(0);
    PQuoravelTimeSetup setup(process.get(), 88200, kRate, 120.0);
    EXPECT_NEAR(setup.getValue("Time Stretch Factor"), 120.0, 1e-4);
    EXPECT_EQ(setup.getValue("Samples"), 105840.0);
    EXPECT_NEAR(setup.getValue("Seconds"), 2.4, 1e-6);
    EXPECT_NEAR(setup.getValue("BPM"), 100.0, 1e-3);
    // Two seconds at 120 BPM are 4 beats, so 1920 stands for 480 units to a beat.
    EXPECT_EQ(setup.getValue("Bars"), 1920.0);
    EXPECT_EQ(setup.getSamplesText(), "Length in Samples: 88200");
    EXPECT_EQ(setup.getSecondsText(), "Length in Seconds: 2.0000 s");

    struct Row {
        const char* control;
        double value;
        double box; // the factor box after it
        bool restarts;
    };
    // Boxes are percentages and the slider counts thousandths, so 1001 is 100.1. Out of range
    // values land on the nearer limit, 75 or 125, and are not refused. A changed "Samples" box is
    // the one entry here that does not raise the restart flag.
    const Row rows[] = {
        {"Time Stretch Factor", 110.0, 110.0, true},
        {"Time Stretch Factor", 125.0, 125.0, true},     // at the limit
        {"Time Stretch Factor", 125.01, 125.0, true},    // above it
        {"Time Stretch Factor", 75.0, 75.0, true},
        {"Time Stretch Factor", 74.99, 75.0, true},
        {"Factor Slider", 1001.0, 100.1, true},
        {"Factor Slider", 1251.0, 125.0, true},
        {"Samples", 88200.0 * 0.9, 90.0, false},
        {"Samples", 88200.0 * 2.0, 125.0, false},
        {"Seconds", 2.2, 110.0, true},
        {"BPM", 150.0, 80.0, true}, // 120 / 150
        {"Range End", 2.5, 125.0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.control) + " " + std::to_string(row.value));
        // The setup only raises this flag, so it is lowered before each row; otherwise the
        // "Samples" rows would see the one left by the row before.
        PAudioRunState::instance().restart = false;
        setup.setValue(row.control, row.value);
        EXPECT_NEAR(setup.getValue("Time Stretch Factor"), row.box, 1e-6);
        EXPECT_EQ(PAudioRunState::instance().restart.load(), row.restarts);
        const double f = row.box / 100.0;
        EXPECT_NEAR(process->getFactor(), f, 1e-6);
        // Slider and samples are rounded to whole numbers from the factor. For 100.1 percent that
        // is 1001 on the slider and 88288.2, so 88288, samples.
        EXPECT_EQ(setup.getValue("Factor Slider"), double(int32_t(f * 1000.0 + 0.5)));
        EXPECT_NEAR(setup.getValue("Seconds"), 2.0 * f, 1e-6);
        EXPECT_EQ(setup.getValue("Samples"), double(int64_t(88200.0 * f + 0.5)));
        EXPECT_NEAR(setup.getValue("BPM"), 120.0 / f, 1e-3);
        EXPECT_NEAR(setup.getValue("Range End"), setup.getValue("Range Start") + 2.0 * f, 1e-6);
    }
    // The tempo and bar length pair: the tempo follows a bar length, the output tempo follows.
    setup.setValue("Time Stretch Factor", 100.0);
    // 960 units are 2 beats, and over 2 seconds that makes 60 BPM. The factor was set to 100
    // first, so the output tempo equals the input tempo.
    setup.setValue("Bars", 960.0);
    EXPECT_NEAR(setup.getValue("Tempo in BPM"), 60.0, 1e-4);
    EXPECT_NEAR(setup.getValue("BPM"), 60.0, 1e-4);
    EXPECT_EQ(setup.getValue("Bars"), 960.0);
    setup.setValue("Tempo in BPM", 90.0);
    EXPECT_EQ(setup.getValue("Bars"), 1440.0);
    // Moving the start carries the end along: the length stays at 2 seconds, so the end goes to 3.
    setup.setValue("Range Start", 1.0);
    EXPECT_NEAR(setup.getValue("Range End"), 3.0, 1e-6);

    // "Effect" widens every range; switching it off brings the factor back inside.
    setup.setValue("Effect", 1.0);
    setup.setValue("Time Stretch Factor", 1000.0);
    EXPECT_NEAR(setup.getValue("Time Stretch Factor"), 1000.0, 1e-9);
    setup.setValue("Time Stretch Factor", 9.99);
    EXPECT_NEAR(setup.getValue("Time Stretch Factor"), 10.0, 1e-9);
    double low = 0, high = 0;
    setup.getRange("Samples", low, high);
    // A tenth and ten times the 88200 input samples, the same 10 to 1000 percent that the factor
    // box now accepts.
    EXPECT_EQ(low, 8820.0);
    EXPECT_EQ(high, 882000.0);
    setup.setValue("Effect", 0.0);
    // The factor was 10 percent, so it comes back at the nearer limit of 75 and not at 100.
    EXPECT_NEAR(setup.getValue("Time Stretch Factor"), 75.0, 1e-9);
    setup.getRange("Factor Slider", low, high);
    EXPECT_EQ(low, 750.0);
    EXPECT_EQ(high, 1250.0);

    // "Qv - Drum" disables the accuracy controls and becomes mode 7 at "ValueTest".
    setup.setValue("Accuracy", 4.0);
    setup.setValue("Algorithm", 1.0);
    EXPECT_FALSE(setup.isEnabled("Accuracy"));
    EXPECT_FALSE(setup.isEnabled("Accuracy Slider"));
    setup.setValue("Accuracy", -4.0);
    EXPECT_EQ(setup.getValue("Accuracy"), 4.0) << "a disabled control takes nothing";
    // Turned off by hand so that the next line has something to undo. The algorithm is already 1,
    // so setting the same value again must still allow the preview.
    process->setPreviewAllowed(false);
    setup.setValue("Algorithm", 1.0);
    EXPECT_TRUE(process->isPreviewAllowed());
    EXPECT_EQ(setup.valueTest(), 0);
    EXPECT_EQ(process->getAlgorithm(), 1);
    EXPECT_EQ(process->getMode(), 7);
    // The 4 entered before the control was disabled still reaches the process; disabling stops new
    // input but does not clear the value.
    EXPECT_EQ(process->getAccuracy(), 4);
    EXPECT_EQ(process->modeCode(), 11);
}

// Locators further apart than the range allows switch "Effect" on; the output seconds
// become their distance.
TEST_F(TimeStretchTest, SetToLocatorsRangeWidensWhenItMust)
{
    struct Row {
        double distance; // x T
        bool effectAfter;
        double box;
    };
    // The input lasts one second, so the distance is the factor itself. 1.25 lies exactly on the
    // limit and leaves "Effect" off. Only too long a distance widens the range: 0.5 is too short
    // and is held at 75.
    const Row rows[] = {{1.3, true, 130.0}, {1.25, false, 125.0}, {1.1, false, 110.0}, {0.5, false, 75.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.distance);
        Ref<PQuoravelTimeProcess> process(new PQuoravelTimeProcess);
        process->setEffect(0);
        PQuoravelTimeSetup setup(process.get(), 44100, kRate, 120.0);
        setup.setToLocators(10.0, 10.0 + row.distance);
        EXPECT_EQ(setup.getValue("Effect") != 0.0, row.effectAfter);
        EXPECT_NEAR(setup.getValue("Time Stretch Factor"), row.box, 1e-4);
    }
    // The right locator before the left changes nothing.
    Ref<PQuoravelTimeProcess> process(new PQuoravelTimeProcess);
    PQuoravelTimeSetup setup(process.get(), 44100, kRate, 120.0);
    const double box = setup.getValue("Time Stretch Factor");
    setup.setToLocators(5.0, 4.0);
    // Locators at the same place count as no range too, rather than as a factor of 0.
    setup.setToLocators(5.0, 5.0);
    EXPECT_EQ(setup.getValue("Time Stretch Factor"), box);
}

// An empty range has nothing to derive a length from: those boxes are disabled and take
// nothing, instead of dividing by zero.
TEST_F(TimeStretchTest, AnEmptyRangeDisablesTheDerivedBoxes)
{
    Ref<PQuoravelTimeProcess> process(new PQuoravelTimeProcess);
    PQuoravelTimeSetup setup(process.get(), 0, kRate, 120.0);
    for (const char* name : {"Samples", "Seconds", "Bars", "Range Start", "Range End"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(setup.isEnabled(name));
        // Each box is written to although it is disabled. The factor must stay finite and at 120,
        // the default of 1.2, after every attempt.
        setup.setValue(name, 1.0);
        EXPECT_TRUE(std::isfinite(setup.getValue("Time Stretch Factor")));
        EXPECT_NEAR(setup.getValue("Time Stretch Factor"), 120.0, 1e-4);
    }
    EXPECT_TRUE(setup.isEnabled("Time Stretch Factor"));
    // The locators set the factor without going through a box, so an input length of 0 has to be
    // caught on this path as well.
    setup.setToLocators(0.0, 3.0);
    EXPECT_NEAR(setup.getValue("Time Stretch Factor"), 120.0, 1e-4);
}

#ifdef QUORAVEL_SHIM
// The real library: 1.2 x the length within one block, the pitch kept (the spectrum's peak
// within one bin), and no click where two blocks meet.
TEST_F(TimeStretchTest, TheRealLibraryStretchesASineWithoutChangingItsPitch)
{
    useLibrary(QUORAVEL_SHIM);
    ASSERT_TRUE(quoravel::isAvailable());
    const int32_t channels = 2, length = int32_t(kRate * 3);
    const float amplitude = 0.5f;
    const std::vector<float> samples = sines(length, channels, 440.0, kRate, amplitude);
    Ref<PAudioClip> clip(makeClip(samples, channels));
    Ref<PQuoravelTimeProcess> process(new PQuoravelTimeProcess);
    process->setFactor(1.2f);
    ASSERT_TRUE(run(*process, clip.get(), 0, length));
    const std::vector<float> result = framesOf(clip.get());
    const int64_t frames = int64_t(result.size()) / channels;
    // The output is expected near 158760 frames, with one block of leeway because the stretcher
    // need not deliver an exact multiple.
    EXPECT_NEAR(double(frames), 1.2 * length, PQuoravelTimeProcess::kBlockFrames);
    const size_t window = 44100 / 2; // 2 Hz bins
    for (int32_t c = 0; c < channels; ++c) {
        SCOPED_TRACE(c);
        const std::vector<float> channel = channelOf(result, channels, c);
        const double expected = 440.0 * (c + 1);
        // Starts a third of the way in, away from the start and the end of the output. Both tones
        // fall exactly on a bin, 440 Hz on 220 and 880 Hz on 440, so the tolerance of 2 Hz is one
        // bin.
        EXPECT_NEAR(peakFrequency(channel, size_t(frames / 3), window, kRate, 200.0, 2000.0), expected, 2.0);
        // The sine's own largest step, with room for the stretcher's small amplitude wobble.
        const float own = float(2.0 * M_PI * expected / kRate) * amplitude;
        // Where the first block's end lands at factor 1.2: 8192 x 6 / 5 = 9830. The product is
        // taken first, since 6 / 5 alone would be 1 in integers. The 2048 frames on either side
        // allow for a shift by the library.
        const size_t join = PQuoravelTimeProcess::kBlockFrames * 6 / 5;
        EXPECT_LT(largestStep(channel, join - 2048, join + 2048), own * 1.5f);
        EXPECT_LT(largestStep(channel, 4096, size_t(frames) - 4096), own * 1.5f);
    }
}

// The library's own contract, called directly: +12 semitones doubles the frequency and keeps
// the length; a callback that refuses fails the call; a record is made once.
TEST_F(TimeStretchTest, TheRealLibraryShiftsPitchAtTheSameLength)
{
    useLibrary(QUORAVEL_SHIM);
    ASSERT_TRUE(quoravel::isAvailable());
    // Reached through the record's sink pointer, because a lambda used as a plain function pointer
    // cannot capture anything.
    struct Collect {
        std::vector<float> out;
        bool refuse = false;
    } collect;
    QvTimestretchSetup setup;
    quoravel::clearSetup(setup);
    setup.output = [](QvTimestretchSetup* s, float** channels, int32_t frames) -> int32_t {
        auto* c = static_cast<Collect*>(s->sink);
        if (c->refuse)
            return -1;
        c->out.insert(c->out.end(), channels[0], channels[0] + frames);
        return 0;
    };
    setup.channelCount = 1;
    setup.sampleRate = kRate;
    const int32_t length = int32_t(kRate * 2);
    setup.frames = length;
    setup.mode = 4;
    setup.timeRatio = 1.0f;
    // Twelve semitones are one octave, hence a ratio of 2, while the time ratio of 1 keeps the
    // length.
    setup.pitchRatio = 2.0f;
    setup.quality = 2.0f;
    setup.gain = 0.5f;
    setup.sink = &collect;
    std::vector<float> input = channelOf(sines(length, 1, 440.0, kRate, 0.5f), 1, 0);
    ASSERT_EQ(quoravel::newTimestretch(&setup), 0);
    EXPECT_EQ(quoravel::newTimestretch(&setup), -1) << "the record is in use";
    // The 88200 frames make ten full blocks and a last one of 6280. With one channel the address
    // of a single pointer serves as the array of channel pointers.
    for (int32_t at = 0; at < length; at += 8192) {
        float* block = input.data() + at;
        ASSERT_EQ(quoravel::processTimestretch(&setup, &block, std::min(8192, length - at)), 0);
    }
    EXPECT_EQ(quoravel::deleteTimestretch(&setup), 0);
    EXPECT_EQ(quoravel::deleteTimestretch(&setup), -1) << "deleted once";
    EXPECT_NEAR(double(collect.out.size()), double(length), 8192.0);
    EXPECT_NEAR(peakFrequency(collect.out, collect.out.size() / 4, 22050, kRate, 200.0, 2000.0), 880.0, 2.0);
    float peak = 0.0f;
    // Looks at the middle half only, leaving out the start and the end. An input amplitude of 0.5
    // times the gain of 0.5 gives 0.25.
    for (size_t i = collect.out.size() / 4; i < collect.out.size() * 3 / 4; ++i)
        peak = std::max(peak, std::fabs(collect.out[i]));
    EXPECT_NEAR(peak, 0.25f, 0.08f) << "the gain applies";

    collect.refuse = true;
    collect.out.clear();
    ASSERT_EQ(quoravel::newTimestretch(&setup), 0);
    int32_t answer = 0;
    // Stops at the first answer that is not 0. The output may not be called for the first block
    // yet, so the refusal can surface some calls later.
    for (int32_t at = 0; at < length && answer == 0; at += 8192) {
        float* block = input.data() + at;
        answer = quoravel::processTimestretch(&setup, &block, std::min(8192, length - at));
    }
    EXPECT_EQ(answer, -1);
    // A failed process call does not release the record; it still has to be deleted, and that
    // delete succeeds.
    EXPECT_EQ(quoravel::deleteTimestretch(&setup), 0);
}
#endif

}} // namespace
} // namespace lumetra::test
