// The run of a process: render and splice branches with a worker answering from a table,
// tail and crossfades against the mixing rules worked out here, cancel, the progress
// display, the disk-space check and the edits folder.
#include "audio/processing/tests/ProcessTestSupport.h"

#include <cmath>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Clips are made at this rate and the crossfade lengths are converted with it: 10 ms are 441
// frames.
constexpr double kRate = 44100.0;

// Keeps the samples of the latest clip beside the file made from them, so a test can work out each
// expected frame from the input after the clip has been edited.
class ProcessTest : public ProcessFixture {
protected:
    // A mono clip of `frames` ramp samples in the project folder's "Audio".
    PAudioClip* makeClip(int64_t frames, int32_t channels = 1)
    {
        // Some tests call this once per case. Each call replaces both Take1.wav and `original`, so
        // expectations have to be computed before the next clip is made. The caller takes the
        // returned pointer into a Ref.
        std::filesystem::create_directories(folder / "Audio");
        original = ramp(frames * channels);
        return floatClip(folder / "Audio/Take1.wav", channels, kRate, original);
    }
    // Start and length are in frames of the clip. The result is that of process(): false for a
    // failed, refused or cancelled run.
    bool run(TableProcess& process, PAudioClip* clip, int32_t start, int32_t length)
    {
        process.setSource(clip);
        process.setStart(start);
        process.setLength(length);
        Ref<FNPath> project(projectFolder());
        return process.process(project.get());
    }
    // Interleaved input samples: channel c of frame f is at f * channels + c.
    std::vector<float> original;
};

// The worker's answer steers the run: 0 fails it, 1 goes on to the next block and 2 ends it early
// with success. The table crosses these answers with both ways of putting the edit back into the
// clip.
TEST_F(ProcessTest, WorkerAnswersDriveEveryRenderAndSpliceBranch)
{
    struct Case {
        const char* name;
        // Blocks past the end of the list go on, so an empty list renders the whole range.
        std::vector<int32_t> answers; // per 64-frame block
        int32_t options;
        bool ok;
        int64_t written;      // frames of the edit
        int64_t clipLength;   // after the run
    };
    const int32_t start = 100, length = 300; // five blocks, the last of 44 frames
    // A block answered with 2 adds no frames of its own: {1, 1, 2} writes 2 * 64 = 128. Options 26
    // take the whole range out and insert what was written, which gives 1000 - 300 + 128 = 828
    // frames. Options 27 overwrite in place and keep 1000.
    const Case cases[] = {
        {"every block goes on", {}, 26, true, 300, 1000},
        {"a failing third block", {1, 1, 0}, 26, false, 0, 1000},
        {"a failing last block", {1, 1, 1, 1, 0}, 26, false, 0, 1000},
        {"finished early, removed and inserted", {1, 1, 2}, 26, true, 128, 1000 - 300 + 128},
        {"finished early, replaced in place", {1, 1, 2}, 27, true, 128, 1000},
        {"finished at once", {2}, 26, true, 0, 700},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Edit files of the case before would otherwise be counted against a failed run.
        std::filesystem::remove_all(folder / "Edits");
        Ref<PAudioClip> clip(makeClip(1000));
        Ref<TableProcess> process(new TableProcess);
        process->answers = each.answers;
        process->setOptions(each.options);
        EXPECT_EQ(run(*process, clip.get(), start, length), each.ok);
        // An assertion, because the loop below indexes the frames up to this length.
        ASSERT_EQ(clip->getAudio()->getLength(), each.clipLength);
        const std::vector<float> after = framesOf(clip.get());
        for (int64_t f = 0; f < each.clipLength; ++f) {
            float expected;
            // Before the range, and everywhere after a failed run, the clip is untouched. Written
            // frames hold the worker's result, -x + 0.25. Behind them an in-place edit still has
            // the old audio at the same position, while an inserted one has moved the rest
            // forward: with 128 written, frame 228 is original frame 228 - 128 + 300 = 400.
            if (!each.ok || f < start)
                expected = original[size_t(f)];
            else if (f < start + each.written)
                expected = -original[size_t(f)] + 0.25f;
            else if (each.options & PAudioProcess::kOptionMix)
                expected = original[size_t(f)];
            else
                expected = original[size_t(f - each.written + length)];
            ASSERT_EQ(after[size_t(f)], expected) << "frame " << f;
        }
        // A failed run leaves no edit file; a run that wrote nothing keeps none in use.
        if (!each.ok) {
            EXPECT_TRUE(editFiles().empty());
        }
        // Two good blocks before a failing third count for nothing; a failed run reports zero.
        EXPECT_EQ(process->getFramesWritten(), each.ok ? each.written : 0);
        EXPECT_TRUE(alerts.records().empty());
        EXPECT_FALSE(process->isProcessing());
    }
}

// The tail lengthens the render beyond the range, and what that does to the clip depends on the
// options: in place it covers the audio that follows, otherwise it pushes that audio back.
TEST_F(ProcessTest, ATailOfHalfASecondAddsItsFramesWithTheDryAudioUnderIt)
{
    const int32_t start = 1000, length = 2000;
    const int64_t tail = 22050; // trunc(44100 * 500 / 1000)
    for (const int32_t options : {26, 27}) {
        SCOPED_TRACE(options);
        // The range and tail end at frame 1000 + 2000 + 22050 = 25050, inside the 30000 frames, so
        // there is dry audio under the whole tail and some left after it.
        Ref<PAudioClip> clip(makeClip(30000, 2));
        Ref<TableProcess> process(new TableProcess);
        process->blockSize = 4096;
        process->setOptions(options);
        process->setTailEnabled(true);
        process->setTailLength(500);
        ASSERT_TRUE(run(*process, clip.get(), start, length));
        EXPECT_EQ(process->getFramesWritten(), length + tail);
        const bool inPlace = options & PAudioProcess::kOptionMix;
        // Inserted, the clip grows by the tail alone to 52050 frames, since the first 2000
        // rendered frames replace the range.
        ASSERT_EQ(clip->getAudio()->getLength(), inPlace ? 30000 : 30000 + tail);
        const std::vector<float> after = framesOf(clip.get());
        for (int64_t f = 0; f < clip->getAudio()->getLength(); ++f)
            for (int32_t c = 0; c < 2; ++c) {
                const size_t k = size_t(f * 2 + c);
                // In the tail the worker is fed silence, so its part is -0 + 0.25, with the clip's
                // own audio added. When the edit is inserted, the audio behind the range is heard
                // twice: original frame 3000 lies under the tail at 3000 and comes again, alone,
                // at 3000 + 22050 = 25050.
                float expected;
                if (f < start)
                    expected = original[k];
                else if (f < start + length)
                    expected = -original[k] + 0.25f;
                else if (f < start + length + tail)
                    expected = 0.25f + original[k]; // the worker's tail over the dry audio
                else
                    expected = original[size_t((inPlace ? f : f - tail) * 2 + c)];
                ASSERT_EQ(after[k], expected) << "frame " << f << " channel " << c;
            }
    }
}

// Compares the render with a second calculation of the two gains per frame: a for the processed
// audio and b for the dry audio.
TEST_F(ProcessTest, CrossfadesRunFromTheDryAudioToTheMixAndBack)
{
    struct Case {
        const char* name;
        int32_t pre, post; // ms, 0 for off
        float wet, dry;
        int32_t start, length;
    };
    // In the third case 200 ms are 8820 frames, more than the range, so the start would be 3000 -
    // 8820 = -5820 and is moved to frame 1. In the fourth the pre crossfade ends at 200 + 1764 =
    // 1964 and the post would start at 2200 - 2646 = -446, so it moves to 1965.
    const Case cases[] = {
        {"both ends, wet only", 10, 10, 1.0f, 0.0f, 500, 3000},
        {"both ends, half and half", 10, 20, 0.5f, 0.5f, 500, 3000},
        {"post only starts after frame 0", 0, 200, 0.8f, 0.1f, 0, 3000},
        {"post before preEnd moves behind it", 40, 60, 1.0f, 0.0f, 200, 2000},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Ref<PAudioClip> clip(makeClip(6000));
        Ref<TableProcess> process(new TableProcess);
        // Blocks of 333 frames do not line up with the ends of the crossfades, so a gain that
        // restarted at a block border would show.
        process->blockSize = 333;
        process->setOptions(25); // the mix uncoupled
        process->setMix(each.wet, each.dry);
        process->setPreCrossfadeEnabled(each.pre > 0);
        process->setPreCrossfadeLength(each.pre);
        process->setPostCrossfadeEnabled(each.post > 0);
        process->setPostCrossfadeLength(each.post);
        ASSERT_TRUE(run(*process, clip.get(), each.start, each.length));
        const std::vector<float> after = framesOf(clip.get());

        const int64_t end = int64_t(each.start) + each.length;
        // Zero stands for no crossfade in both variables, and the length in frames is cut down to
        // a whole number. In the first case preEnd is 500 + 441 = 941 and postStart is 3500 - 441
        // = 3059.
        const int64_t preEnd = each.pre > 0 ? each.start + int64_t(float(kRate * each.pre) / 1000.0f) : 0;
        int64_t postStart = each.post > 0 ? end - int64_t(float(kRate * each.post) / 1000.0f) : 0;
        // One past preEnd keeps the two ramps from sharing a frame. Without a pre crossfade it
        // gives 1, which still counts as on, where 0 would mean off.
        if (each.post > 0 && postStart < preEnd)
            postStart = preEnd + 1;
        for (int64_t p = each.start; p < end; ++p) {
            const double dryAudio = original[size_t(p)];
            const double processed = -dryAudio + 0.25;
            double a = each.wet, b = each.dry;
            // The pre crossfade is checked first and includes preEnd, where t is 1 and the gains
            // are the full mix. At the range start t is 0, which leaves a = 0 and b = 1. Halfway,
            // with wet and dry at 0.5, a is 0.25 and b is 0.75.
            if (p <= preEnd && preEnd > 0) {
                const double t = double(p - each.start) / double(preEnd - each.start);
                a = each.wet * t;
                b = 1.0 + (each.dry - 1.0) * t;
            } else if (postStart > 0 && p >= postStart) {
                // t falls from 1 at postStart to 1 / (end - postStart) on the last frame. It would
                // reach 0 only at `end`, which is outside the range.
                const double t = double(end - p) / double(end - postStart);
                a = each.wet * t;
                b = 1.0 - (1.0 - each.dry) * t;
            }
            // The expectation is worked out in double and the clip holds floats, hence a tolerance
            // instead of equality.
            ASSERT_NEAR(after[size_t(p)], a * processed + b * dryAudio, 2e-5) << "frame " << p;
        }
        // The end points: the range start is the dry audio, preEnd the mix, the last frame
        // within one step of the dry audio.
        if (preEnd > 0) {
            EXPECT_NEAR(after[size_t(each.start)], original[size_t(each.start)], 1e-7);
            EXPECT_NEAR(after[size_t(preEnd)], each.wet * (-original[size_t(preEnd)] + 0.25) + each.dry * original[size_t(preEnd)], 1e-6);
        }
        if (postStart > 0) {
            const double step = 1.0 / double(end - postStart);
            // The last frame still holds one step of the mix, so the allowance grows as the
            // crossfade gets shorter: 0.5 / 441 for 10 ms.
            EXPECT_NEAR(after[size_t(end - 1)], original[size_t(end - 1)], 0.5 * step + 1e-6);
        }
        // The first frame behind the range is compared exactly: no gain reaches it and nothing has
        // shifted.
        EXPECT_EQ(after[size_t(end)], original[size_t(end)]);
    }
}

TEST_F(ProcessTest, TheMixIsReadAgainForEveryBlock)
{
    Ref<PAudioClip> clip(makeClip(1000));
    Ref<TableProcess> process(new TableProcess);
    process->setOptions(27);
    // The hook runs before the block is processed, and blocks count from 0, so block 2 starts at
    // frame 128. The captured Ref has to live as long as the run does.
    process->beforeBlock = [&process](int32_t block) {
        if (block == 2)
            process->setMix(0.5, 0.5);
    };
    ASSERT_TRUE(run(*process, clip.get(), 0, 256));
    const std::vector<float> after = framesOf(clip.get());
    // The change made before block 2 was processed mixes block 2 on; block 1 is as it was.
    EXPECT_EQ(after[10], -original[10] + 0.25f);
    EXPECT_EQ(after[64 + 10], -original[74] + 0.25f);
    EXPECT_FLOAT_EQ(after[128 + 10], 0.5f * (-original[138] + 0.25f) + 0.5f * original[138]);
    EXPECT_FLOAT_EQ(after[200], 0.5f * (-original[200] + 0.25f) + 0.5f * original[200]);
}

// A process with a switch for each stage that can stop a run: begin, prepare analysis, worker and
// finish. By default no stage refuses and there is no prepare analysis.
class RefusingProcess : public TableProcess {
public:
    class Prepare : public PAudioAnalyze {
    public:
        explicit Prepare(RefusingProcess* owner) : owner_(owner) {}
        // Reads no audio; it notes the range and source it was given and returns the answer chosen
        // by the test.
        bool analyze() override
        {
            owner_->prepared = {getStart(), getLength()};
            owner_->preparedSource = getSource();
            return owner_->prepareAnswer;
        }

    private:
        // A plain pointer back to the process, which has to outlive the analysis it creates.
        RefusingProcess* owner_;
    };
    // When the switch is off the base class is not called at all, so nothing is begun.
    bool beginProcessing() override { return beginAnswer && PAudioProcess::beginProcessing(); }
    bool finishProcessing() override
    {
        // The base class finishes its work first, and only then does the switch decide the result.
        // A refusal here therefore comes after a complete finish.
        PAudioProcess::finishProcessing();
        return finishAnswer;
    }
    PAudioAnalyze* createPrepare() override { return withPrepare ? new Prepare(this) : nullptr; }
    PAudioWorker* createWorker() override { return withWorker ? TableProcess::createWorker() : nullptr; }
    bool beginAnswer = true;
    bool finishAnswer = true;
    bool withPrepare = false;
    bool prepareAnswer = true;
    bool withWorker = true;
    // -1 is not a range any case uses, so it shows that the analysis never ran.
    std::pair<int32_t, int32_t> prepared{-1, -1};
    PAudioClip* preparedSource = nullptr;
};

TEST_F(ProcessTest, ARefusalOnTheWayLeavesNoEditFileAndTheClipAsItWas)
{
    struct Case {
        const char* name;
        bool begin, finish, prepare, prepareOk, worker;
        bool ok;
    };
    // Each failing row makes a single stage refuse, so the failure can only come from that stage.
    // The last row runs all of them and has to succeed.
    const Case cases[] = {
        {"beginProcessing refuses", false, true, false, true, true, false},
        {"finishProcessing refuses", true, false, false, true, true, false},
        {"the prepare analysis fails", true, true, true, false, true, false},
        {"no worker", true, true, false, true, false, false},
        {"a prepare analysis that succeeds", true, true, true, true, true, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        std::filesystem::remove_all(folder / "Edits");
        Ref<PAudioClip> clip(makeClip(1000));
        Ref<RefusingProcess> process(new RefusingProcess);
        process->beginAnswer = each.begin;
        process->finishAnswer = each.finish;
        process->withPrepare = each.prepare;
        process->prepareAnswer = each.prepareOk;
        process->withWorker = each.worker;
        EXPECT_EQ(run(*process, clip.get(), 200, 300), each.ok);
        // A refusal by finishProcessing comes once the audio is rendered, and even then the edit
        // file has to go.
        EXPECT_EQ(editFiles().size(), each.ok ? 1u : 0u);
        // Works in both directions: a failed run must leave every sample alone, and a successful
        // one must change some.
        EXPECT_EQ(framesOf(clip.get()) == original, !each.ok);
        EXPECT_FALSE(process->isProcessing());
        // The process lets go of its prepare analysis by the end of the run, after success as well
        // as failure.
        EXPECT_EQ(process->getPrepare(), nullptr);
        if (each.prepare) {
            // The analysis has to see exactly the range and the clip that will be processed.
            EXPECT_EQ(process->prepared, (std::pair<int32_t, int32_t>{200, 300}));
            EXPECT_EQ(process->preparedSource, clip.get());
        }
        EXPECT_TRUE(alerts.records().empty());
    }
}

TEST_F(ProcessTest, CancellingMidRunLeavesTheClipAndTheEditsFolderAsTheyWere)
{
    Ref<PAudioClip> clip(makeClip(1000));
    const std::string file = folder / "Audio/Take1.wav";
    // The file's bytes are kept to show that the source file is not written to, which the clip's
    // samples alone could not tell.
    const std::string before = testing::readFile(file);
    Ref<TableProcess> process(new TableProcess);
    // 600 frames make ten blocks, so the cancel arrives with two blocks rendered and most of the
    // range to come.
    process->beforeBlock = [](int32_t block) {
        if (block == 2)
            PAudioRunState::instance().cancel = true;
    };
    EXPECT_FALSE(run(*process, clip.get(), 100, 600));
    EXPECT_TRUE(editFiles().empty());
    EXPECT_EQ(testing::readFile(file), before);
    // Still one segment: the run stopped before anything was spliced in.
    EXPECT_EQ(clip->getAudio()->countSegments(), 1);
    EXPECT_EQ(framesOf(clip.get()), original);

    // A restart outside a preview does not cut a real run short.
    process->beforeBlock = [](int32_t) { PAudioRunState::instance().restart = true; };
    // This run also shows that the cancel set above does not carry over to the next one.
    EXPECT_TRUE(run(*process, clip.get(), 100, 600));
    EXPECT_EQ(process->getFramesWritten(), 600);
    EXPECT_EQ(editFiles().size(), 1u);
}

// Tries the limit from both sides: 43999 frames show nothing, 44000 and 44001 show the display.
TEST_F(ProcessTest, RangesFrom44000FramesShowAnAbortableDisplay)
{
    Ref<PAudioClip> clip(makeClip(50000));
    for (const int32_t length : {43999, 44000, 44001}) {
        SCOPED_TRACE(length);
        progress.clear();
        Ref<TableProcess> process(new TableProcess);
        process->blockSize = 16384;
        // Replacing in place keeps the clip at 50000 frames, so the next, longer range still fits.
        process->setOptions(27);
        ASSERT_TRUE(run(*process, clip.get(), 0, length));
        if (length < 44000) {
            EXPECT_TRUE(progress.records().empty());
            continue;
        }

        ASSERT_EQ(progress.records().size(), 1u);
        const dialogs::ProgressRecord& shown = progress.records()[0];
        EXPECT_EQ(shown.request.title, "Processing...");
        EXPECT_TRUE(shown.request.abortable);
        ASSERT_EQ(shown.texts.size(), 1u);
        // A hex escape takes in every hex digit that follows it; here the t and the quote end the
        // two escapes.
        EXPECT_EQ(shown.texts[0], "Table Process - \"Take \xe9t\xe9\"");
        ASSERT_FALSE(shown.fractions.empty());
        // The display starts at nothing done and reaches exactly 1, though the last block is
        // shorter than the others.
        EXPECT_EQ(shown.fractions.front(), 0.0);
        EXPECT_EQ(shown.fractions.back(), 1.0);
        EXPECT_TRUE(shown.ended);
        EXPECT_EQ(progress.open(), 0u);
    }
    // The display's Abort cancels the run.
    progress.clear();
    progress.abortAfter(2);
    Ref<TableProcess> aborted(new TableProcess);
    // Eleven blocks of 4096 frames cover the range, which leaves several reports for the abort to
    // fall on.
    aborted->blockSize = 4096;
    EXPECT_FALSE(run(*aborted, clip.get(), 0, 44000));
    EXPECT_EQ(progress.open(), 0u);
    EXPECT_EQ(editFiles().size(), 3u); // the three earlier runs' files only
}

// Calls the progress functions directly, without rendering, to follow who holds the display. The
// first run to begin opens it, the second joins, and it closes with the last holder.
TEST_F(ProcessTest, ANestedRunSharesTheDisplayOfTheRunAroundIt)
{
    Ref<PAudioClip> clip(makeClip(100));
    Ref<TableProcess> outer(new TableProcess);
    Ref<TableProcess> inner(new TableProcess);
    for (TableProcess* work : {outer.get(), inner.get()}) {
        work->setSource(clip.get());
        // Only the length decides about the display, so 50000 frames serve although the clip has
        // 100; no audio is read.
        work->setLength(50000);
    }
    PAudioWork::beginProgress(outer.get());
    PAudioWork::beginProgress(inner.get());
    EXPECT_EQ(progress.records().size(), 1u);
    EXPECT_EQ(progress.open(), 1u);
    PAudioWork::updateProgress(inner.get(), 25000);
    PAudioWork::finishProgress(inner.get());
    EXPECT_EQ(progress.open(), 1u); // the outer run still holds it
    // The inner finish ends the active reporting even though the display itself stays open for the
    // outer run.
    EXPECT_FALSE(PAudioRunState::instance().progressActive);
    PAudioWork::finishProgress(outer.get());
    EXPECT_EQ(progress.open(), 0u);
    ASSERT_EQ(progress.records().size(), 1u);
    // The two begins give the zeros and the update gives 25000 / 50000 = 0.5. Finishing adds no
    // report of its own.
    EXPECT_EQ(progress.records()[0].fractions, (std::vector<double>{0.0, 0.0, 0.5}));
    // A second finish of a run that holds nothing changes nothing.
    PAudioWork::finishProgress(outer.get());
    // The count stays at zero; if it dropped below, a later run's display would be miscounted.
    EXPECT_EQ(PAudioRunState::instance().progressHolders, 0);
}

// Writes every call but setCancelFlag into one list of strings, so the order between different
// kinds of call can be compared as well as their values.
class RecordingProgress : public PAudioProgress {
public:
    void start() override { calls.push_back("start"); }
    void end() override { calls.push_back("end"); }
    void setText(const char* text) override { calls.push_back(std::string("text ") + text); }
    void setCancelFlag(std::atomic<bool>* flag) override { cancel = flag; }
    void setMinimum(int64_t v) override { calls.push_back("min " + std::to_string(v)); }
    void setMaximum(int64_t v) override { calls.push_back("max " + std::to_string(v)); }
    void setValue(int64_t v) override { calls.push_back("value " + std::to_string(v)); }
    std::vector<std::string> calls;
    // Points to the flag of the run state, not to one owned here; storing true in it cancels the
    // run.
    std::atomic<bool>* cancel = nullptr;
};

TEST_F(ProcessTest, ACallersProgressObjectGetsEveryReportAndCanCancel)
{
    Ref<PAudioClip> clip(makeClip(1000));
    RecordingProgress caller;
    // The object is shared by whatever runs next and lives on this test's stack, so it is taken
    // out again at the end.
    PAudioWork::setExternalProgress(&caller);
    // The flag is handed over at once, before a run starts. An assertion, since the second run
    // below writes through the pointer.
    ASSERT_EQ(caller.cancel, &PAudioRunState::instance().cancel);
    Ref<TableProcess> process(new TableProcess);
    process->blockSize = 100;
    ASSERT_TRUE(run(*process, clip.get(), 0, 250));
    // Blocks of 100 over 250 frames report 100, 200 and 250: the values are frames done, not
    // fractions. The reports come although 250 frames are far below the length that opens the
    // display.
    const std::vector<std::string> expected = {"start",     "min 0",     "max 250", "value 0", "text Table Process",
                                               "value 100", "value 200", "value 250", "end"};
    EXPECT_EQ(caller.calls, expected);
    EXPECT_TRUE(progress.records().empty());

    process->beforeBlock = [&caller](int32_t block) {
        if (block == 1)
            caller.cancel->store(true);
    };
    EXPECT_FALSE(run(*process, clip.get(), 0, 250));
    PAudioWork::setExternalProgress(nullptr);
}

// The query is replaced by one that answers with a chosen number, so the limit can be tried to the
// byte: 3247 is refused, 3248 is enough.
TEST_F(ProcessTest, TooLittleFreeSpaceAlertsAndWritesNoFile)
{
    // 300 mono float frames and the header.
    const uint64_t need = 300 * 4 + 2048;
    // Static, so the lambda can read it without a capture and it stays valid after this scope.
    static uint64_t freeBytes = 0;
    PAudioProcess::installSpaceQuery([](FPath*, uint64_t& bytes) {
        bytes = freeBytes;
        return true;
    });
    for (const uint64_t space : {need - 1, need, need + 1}) {
        SCOPED_TRACE(space);
        alerts.clear();
        freeBytes = space;
        Ref<PAudioClip> clip(makeClip(1000));
        Ref<TableProcess> process(new TableProcess);
        const bool ok = run(*process, clip.get(), 100, 300);
        EXPECT_EQ(ok, space >= need);
        if (space < need) {
            ASSERT_EQ(alerts.records().size(), 1u);
            EXPECT_EQ(alerts.records()[0].request.message, "There is not enough disk space for this operation!");
            EXPECT_EQ(alerts.records()[0].request.kind, dialogs::AlertKind::note);
            EXPECT_TRUE(editFiles().empty());
            // The space is checked before a worker is created, so a refusal costs no rendering.
            EXPECT_EQ(process->workers, 0);
        } else {
            EXPECT_TRUE(alerts.records().empty());
        }
        // Done at the end of each pass so that the next one, too, starts without edit files.
        std::filesystem::remove_all(folder / "Edits");
    }
}

// Uses one clip and one process throughout, going from a blocked folder to good runs and bad
// ranges; the file counts build on the steps before.
TEST_F(ProcessTest, EditFilesGoIntoEditsOrFailWithTheirAlerts)
{
    Ref<PAudioClip> clip(makeClip(1000));
    Ref<TableProcess> process(new TableProcess);
    process->setSource(clip.get());
    process->setStart(0);
    process->setLength(100);

    // "Edits" is taken by a file: the folder cannot be made.
    testing::TempFolder other;
    // A folder of its own, so that the project folder stays usable for the runs below.
    other.touch("Edits");
    Ref<FNPath> blocked(new FNPath(other.path().c_str(), kPathFolder));
    EXPECT_FALSE(process->process(blocked.get()));
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "Could not create edits directory!");
    // The folder is needed before the worker, so none was created.
    EXPECT_EQ(process->workers, 0);

    // Two runs number their files after the clip's file.
    Ref<FNPath> project(projectFolder());
    ASSERT_TRUE(process->process(project.get()));
    ASSERT_TRUE(process->process(project.get()));
    std::vector<std::string> names = editFiles();
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Take2.wav", "Take3.wav"}));

    // A range that does not fit the clip's frame numbers renders nothing.
    for (const auto& [badStart, badLength] : {std::pair{-1, 10}, std::pair{0, -1}}) {
        process->setStart(badStart);
        process->setLength(badLength);
        EXPECT_FALSE(process->process(project.get()));
    }
    // Still the two files from before: the refused ranges left nothing behind.
    EXPECT_EQ(editFiles().size(), 2u);

    // No source, no stream: false without a word.
    alerts.clear();
    Ref<TableProcess> lonely(new TableProcess);
    EXPECT_FALSE(lonely->process(project.get()));
    EXPECT_TRUE(alerts.records().empty());
}

// Adds up what its worker is given. The counters sit in the analysis, not in the worker, so the
// test can read them once the run is over.
class CountingAnalysis : public PAudioAnalyze {
public:
    class Worker : public PAudioWorker {
    public:
        // With blocks of 100 a range of 250 frames arrives as 100, 100 and 50.
        Worker(CountingAnalysis* owner) : PAudioWorker(owner), analysis_(owner) { setBlockSize(100); }
        int32_t getPassCount() override { return 2; }
        // Asked before the samples of a pass are read, so its answer can stop the analysis with no
        // frame delivered.
        int32_t beginPass(int32_t pass) override
        {
            analysis_->passes.push_back(pass);
            return analysis_->passAnswer;
        }
        int32_t processBlock(float* samples, int32_t frames) override
        {
            // The block is interleaved, so it holds frames * channels_ samples, while the count
            // below goes by frames.
            for (int32_t i = 0; i < frames * channels_; ++i)
                analysis_->sum += samples[i];
            analysis_->frames += frames;
            return kGoOn;
        }

    private:
        CountingAnalysis* analysis_;
    };
    PAudioWorker* createWorker() override { return new Worker(this); }
    void finishAnalysis() override { ++finished; }
    std::vector<int32_t> passes;
    int32_t passAnswer = PAudioWorker::kGoOn;
    int64_t frames = 0;
    double sum = 0.0;
    int32_t finished = 0;
};

TEST_F(ProcessTest, AnAnalysisReadsItsRangeOncePerPass)
{
    Ref<PAudioClip> clip(makeClip(1000));
    struct Case {
        int32_t passAnswer;
        bool ok;
        int64_t frames;
    };
    // Answer 1 reads 250 frames in each of the two passes, 500 in all. Answer 2 ends the analysis
    // with success and answer 0 with failure, both before any samples are read.
    for (const Case& each : {Case{1, true, 2 * 250}, Case{2, true, 0}, Case{0, false, 0}}) {
        SCOPED_TRACE(each.passAnswer);
        Ref<CountingAnalysis> analysis(new CountingAnalysis);
        analysis->passAnswer = each.passAnswer;
        analysis->setSource(clip.get());
        analysis->setStart(700);
        analysis->setLength(250);
        EXPECT_EQ(analysis->analyze(), each.ok);
        EXPECT_EQ(analysis->frames, each.frames);
        // finishAnalysis is called once after success, even when no frame was read, and not at all
        // after a failure.
        EXPECT_EQ(analysis->finished, each.ok ? 1 : 0);
    }
}

}} // namespace
} // namespace lumetra::test
