// Rendering fades and crossfades into fade files: the frame ranges, the samples, the
// file's folder, name and format, completion on the main thread, cancelling while the
// worker renders, previews, and the tempo hook that re-checks a project's crossfades.

#include <gtest/gtest.h>

#include "audio/clips/tests/ClipTestSupport.h"
#include "audio/fades/MFadeUpdater.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/MSpline.h"
#include "audio/fades/tests/FadeTestSupport.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/threads/FWorkerThread.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTempoTrackEvent.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/FileSizeLimit.h"
#include "platform/dialogs/Alerts.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::FadeEvent;
using test::Ref;
namespace fs = std::filesystem;

// The longest wait at a gate. When it runs out, the wait returns false or, in pass(), simply goes
// on, so a worker that got stuck shows up as a failed expectation instead of a test run that
// hangs.
constexpr auto kBound = std::chrono::seconds(30);

// Accessors that pass frames as host-order 32-bit floats, as the renderer's do.
void asFloats(AudioAccessor& accessor)
{
    accessor.setBitsPerSample(32);
    accessor.setSampleType(kSampleFloat);
    accessor.setFormatTag(0);
    // The buffers handed to the accessor are plain float vectors, so the byte order has to be that
    // of the machine. A fixed value would swap the bytes of the samples on hosts of the other
    // order.
    accessor.setBigEndian(std::endian::native == std::endian::big ? 1 : 0);
}

// Reads through an accessor of its own, so samples come back as interleaved floats whatever the
// stream stores. With channels left at 0 the stream's own count is kept; another value makes the
// accessor convert, which the crossfade test uses to read its mono right source as two channels.
std::vector<float> readFloats(AudioStream* stream, int64_t start, int64_t frames, int32_t channels = 0)
{
    Ref<AudioAccessor> reader(new AudioAccessor(stream, 0, 0));
    EXPECT_TRUE(reader->isOpen());
    asFloats(*reader);
    if (channels > 0)
        reader->setNumChannels(channels);
    std::vector<float> samples(size_t(frames) * size_t(reader->getNumChannels()));
    reader->setPosition(start);
    // A short read counts as a failure here, because the rest of the vector would stay at zero and
    // could pass for silence in a later comparison.
    EXPECT_EQ(reader->readFrames(frames, samples.data()), frames);
    return samples;
}

using SampleAt = std::function<float(int64_t frame, int32_t channel)>;

// Writes frames of 32-bit float samples (or 16-bit ones) to a new file or stream.
void fillStream(AudioStream* stream, int32_t channels, int64_t frames, const SampleAt& at)
{
    // The writer passes floats even when the file was set up for 16 bits; the conversion is left
    // to the accessor. Its ASSERT lines leave this helper and not the calling test, so a test goes
    // on after a failed fill although it is marked as failed.
    Ref<AudioAccessor> writer(new AudioAccessor(stream, AudioAccessor::kWrite | AudioAccessor::kAdopt, 0));
    ASSERT_TRUE(writer->isOpen());
    asFloats(*writer);
    std::vector<float> samples(size_t(frames) * size_t(channels));
    // Frames are interleaved: frame 3, channel 1 of a stereo stream lands at index 3 * 2 + 1 = 7.
    for (int64_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c)
            samples[size_t(f * channels + c)] = at(f, c);
    ASSERT_EQ(writer->writeFrames(frames, samples.data(), true), frames);
}

void writeAudioFile(const std::string& path, int32_t channels, double rate, int32_t bits, int64_t frames,
                    const SampleAt& at)
{
    // An earlier file of that name is removed first, since the stored-file test writes the same
    // path once per row with another channel count or rate.
    fs::remove(path);
    Ref<FNPath> where(test::nativePath(path));
    Ref<AudioFile> file(new AudioFile(where.get()));
    file->setNumChannels(channels);
    file->setSampleRate(rate);
    file->setBitsPerSample(bits);
    // Of the bit depths, 32 stands for float samples and every other value for signed integers.
    // The format has to be set before create() and before the first frame is written.
    file->setSampleType(bits == 32 ? kSampleFloat : kSampleSigned);
    ASSERT_TRUE(file->create()) << path;
    fillStream(file.get(), channels, frames, at);
}

// A sawtooth that repeats every 1000 frames, raised by 0.125 per channel: frame 250 gives -0.25 on
// channel 0 and -0.125 on channel 1. A read at a slightly wrong start or with swapped channels
// therefore gives other values.
float ramp(int64_t frame, int32_t channel) { return float(frame % 1000) / 1000.0f - 0.5f + 0.125f * float(channel); }

// Where a worker waits for the test: the worker passes in and waits until it is opened;
// the test waits until the worker is inside.
class Gate {
public:
    // Reports the worker as inside before it waits, under the same lock, so waitInside() cannot
    // miss it. Both flags share one condition variable, which is why everyone is notified. Once
    // open, a gate stays open and later calls pass straight through.
    void pass()
    {
        std::unique_lock<std::mutex> guard(lock_);
        inside_ = true;
        changed_.notify_all();
        changed_.wait_for(guard, kBound, [this] { return open_; });
    }
    bool waitInside()
    {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, kBound, [this] { return inside_; });
    }
    bool waitOpen()
    {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, kBound, [this] { return open_; });
    }
    // May come before anyone waits: the flag is kept and the waits test it first, so an early
    // opening is not lost.
    void open()
    {
        std::lock_guard<std::mutex> guard(lock_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool inside_ = false;
    bool open_ = false;
};

// A source held in memory whose next read can be made to wait at a gate, so that a test
// can act while the worker is inside a render; or that fails every read.
class GateStream final : public AudioMemoryStream {
public:
    // The exchange disarms the gate as it is reached, so just one read is held and the remaining
    // blocks of the same render run through. The gate comes before the actual read, which means
    // that nothing of that block has been delivered while the test acts.
    int64_t readFrames(int64_t count, void* buffer) override
    {
        if (failing)
            return -1;
        if (armed.exchange(false))
            gate.pass();
        return AudioMemoryStream::readFrames(count, buffer);
    }
    Gate gate;
    // Atomic because the test sets it while the worker thread may be reading.
    std::atomic<bool> armed{false};
    bool failing = false; // set before any render
};

// Queued behind a render: the worker runs jobs in order, so once this one is released
// the render before it has let go of its job.
class Barrier final : public FJob {
public:
    void execute(uintptr_t) override {}
    void cancel() override {}
    // Opens the gate instead of deleting the object. A released barrier still belongs to the test,
    // and the release is the signal that wait() is looking for, whether the job was executed or
    // cancelled.
    void release() override { gate.open(); }
    bool wait() { return gate.waitOpen(); }

private:
    Gate gate;
};

// Keeps the worker busy until the worker is stopped.
class HoldingJob final : public FJob {
public:
    void execute(uintptr_t) override { gate.pass(); }
    // Opens the very gate on which execute() waits, so a worker told to stop gets out of the job
    // at once and does not sit out the full bound.
    void cancel() override { gate.open(); }
    // Nothing to free: the job lives on the stack of its test, which has to stop the worker before
    // the job goes out of scope.
    void release() override {}
    Gate gate;
};

uint32_t gPinnedNumber = 42;
// Gives the same number on each call. When two files are made from one pinned number, the second
// can get a free name only by counting on from the taken one.
uint32_t pinnedNumber() { return gPinnedNumber; }

class FadeRenderTest : public ::testing::Test {
protected:
    // Builds a project with one node, its working directory in a temporary folder, and a worker
    // installed as the default, to which fades post their renders. The queue runs on a test clock
    // that stands at 1000 ms until a test moves it, so deletion delays depend on no real time.
    void SetUp() override
    {
        FadeEvent::registerOnce();
        test::startFormats();
        MFadeModifier::resetForTesting();
        installFadeRenderers();
        test::gTestMilliseconds = 1000;
        MFadeModifier::setClock(&test::testClock);
        MFadeRenderJob::setNumberSource(nullptr);
        worker = new FWorkerThread("fade render test");
        FWorkerThread::setDefault(worker);
        root = new MRoot(nullptr, "Song");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        root->setSampleRate(44100.0f);
        Ref<FNPath> working(test::nativePath(folder.path(), kPathFolder));
        root->setWorkingDirectory(working.get());
        node = new MListNode("Audio 1");
        node->setRoot(root);
        dialogs::setAlertBackend(&alerts);
    }
    // The order matters. The worker is stopped first, so that no thread touches jobs or barriers
    // any more; then a few idle passes finish what it left in the queue; events go before the
    // clips they point to, and the root goes last. The live count at the end catches a job that
    // nobody deleted.
    void TearDown() override
    {
        dialogs::setAlertBackend(nullptr);
        worker->terminate();
        // Safe to free only now: the worker was given plain pointers to these.
        barriers.clear();
        serve(4);
        MFadeModifier::resetForTesting();
        MFadeRenderJob::setNumberSource(nullptr);
        for (FadeEvent* event : events)
            event->release();
        for (PAudioClip* clip : clips)
            clip->release();
        node->release();
        MProject::resetForTesting();
        root->release();
        EXPECT_EQ(MFadeJob::liveCount().load(), 0) << "every job was deleted";
    }

    PAudioClip* clipOver(AudioStream* stream)
    {
        auto* clip = new PAudioClip(stream);
        clip->setRoot(root);
        clips.push_back(clip);
        return clip;
    }
    PAudioClip* clipOverFile(const std::string& name, int32_t channels, int32_t bits, int64_t frames,
                             double rate = 44100.0)
    {
        // The extension in the name decides the kind of audio file, such as a.wav or a.sd2. The
        // sample rate defaults to the 44100 of the project that SetUp makes.
        writeAudioFile(folder / name, channels, rate, bits, frames, &ramp);
        Ref<FNPath> where(test::nativePath(folder / name));
        auto* clip = new PAudioClip(where.get());
        clip->setRoot(root);
        clips.push_back(clip);
        return clip;
    }
    GateStream* gateOf(int32_t channels, int64_t frames)
    {
        auto* gate = new GateStream;
        gate->setNumChannels(channels);
        gate->setSampleRate(44100.0);
        gate->setBitsPerSample(32);
        gate->setSampleType(kSampleFloat);
        fillStream(gate, channels, frames, &ramp);
        // Filling the stream moved its position to the end, so it is set back to the first frame.
        // The gate is not armed yet, and the caller owns the reference it gets.
        gate->setPosition(0);
        return gate;
    }
    // Units depend on what is tested. The fades take these values as frames, so an offset of 100.6
    // starts at frame 101; the crossfades take seconds, so an offset of 0.2 at 1000 Hz is frame
    // 200.
    FadeEvent* eventOn(PAudioClip* clip, double start, double length, double offset)
    {
        auto* event = new FadeEvent(start, length, offset);
        event->clip = clip;
        event->setParentNode(node);
        events.push_back(event);
        return event;
    }
    // Lets the worker finish what it was given.
    void drainWorker()
    {
        // The barrier is kept until TearDown instead of being freed after the wait: the worker may
        // still be on its way out of release() when the test wakes up.
        barriers.push_back(std::make_unique<Barrier>());
        ASSERT_TRUE(worker->addJob(barriers.back().get(), 0));
        ASSERT_TRUE(barriers.back()->wait()) << "the worker finished in time";
    }
    // Idle passes of the completion queue.
    void serve(int32_t passes)
    {
        // Stands in for the main thread's idle time. A pass deals with one queued item, either a
        // job to complete or a path to delete, so the number of passes says how far the queue can
        // get.
        FMessage idle(static_cast<uint32_t>(MFadeModifier::kIdleMessage));
        for (int32_t i = 0; i < passes; ++i)
            MFadeModifier::instance().handleMessage(&idle);
    }
    // One idle pass per queued item: superseded files that must wait go back to the end of
    // the queue, so every job queued before them has been completed then.
    void serveAll() { serve(MFadeModifier::instance().getQueuedCount()); }
    void renderAndComplete(MFade& fade, FadeEvent& event)
    {
        // Walks through the whole life of a render: update() posts the job, the worker writes the
        // file, and the idle passes hand it to the fade. The fade stays pending after the worker
        // is done, until the job completes. Two passes are enough while at most one other item is
        // queued ahead of the job.
        fade.update(event);
        EXPECT_TRUE(fade.isRenderPending());
        drainWorker();
        serve(2);
        EXPECT_FALSE(fade.isRenderPending());
    }
    static MInterpolator* bentCurve(double y0, double y1)
    {
        auto* curve = new MSpline;
        curve->addPoint(MPoint(0.0, y0));
        // The bend lies off the straight line: at x = 0.3 a rising curve is at 0.8 and a falling
        // one at 0.2, where lines would give 0.3 and 0.7. A render that used the default curve
        // instead would be noticed.
        curve->addPoint(MPoint(0.3, 0.8 * y1 + 0.2 * y0));
        curve->addPoint(MPoint(1.0, y1));
        curve->fitRangesToPoints();
        curve->setYRange(0.0, 1.0);
        curve->pointsChanged();
        return curve;
    }
    static std::string nativeOf(AudioStream* stream)
    {
        // Answers an empty string for a null stream and for one whose path is not an FNPath, so it
        // can be called before the stream is checked.
        auto* path = stream ? dynamic_cast<FNPath*>(stream->getPath()) : nullptr;
        return path ? path->nativePath() : std::string();
    }
    // The gain a job applies at a frame: the curve over frames, evaluated in order.
    static std::vector<float> gains(const MInterpolator& curve, int64_t frames)
    {
        // Works on a copy because the range is stretched to the frame count, and the fade's own
        // curve must keep its range. Over 4 frames a rising line gives 0, 0.25, 0.5 and 0.75: the
        // end of the curve belongs to the position after the last frame.
        Ref<MInterpolator> copy(static_cast<MInterpolator*>(curve.clone()));
        copy->setXRange(0.0, double(frames));
        copy->pointsChanged();
        std::vector<float> out;
        // Narrowed to float before any multiplication. The bit-for-bit comparison depends on
        // rounding at this same point.
        for (int64_t i = 0; i < frames; ++i)
            out.push_back(float(copy->getValue(double(i))));
        return out;
    }

    // The files in the folder "Fades".
    std::vector<std::string> fadeFiles() const
    {
        std::vector<std::string> names;
        std::error_code error;
        // With the error code passed in, a missing folder gives an empty list and does not throw.
        // The names are sorted because a directory is listed in no particular order, and the lists
        // are compared as a whole.
        for (const auto& entry : fs::directory_iterator(folder / "Fades", error))
            names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    size_t alertsSaying(const std::string& text) const
    {
        size_t count = 0;
        // Adds one for each recorded alert whose text matches exactly; the count runs since the
        // records were last cleared.
        for (const auto& record : alerts.records())
            count += record.request.message == text;
        return count;
    }

    testing::TempFolder folder;
    dialogs::ScriptedAlerts alerts;
    FWorkerThread* worker = nullptr;
    std::vector<std::unique_ptr<Barrier>> barriers;
    MRoot* root = nullptr;
    MListNode* node = nullptr;
    // Each entry here and in clips stands for one reference that TearDown releases; tests that
    // build a clip by hand have to add it themselves.
    std::vector<FadeEvent*> events;
    std::vector<PAudioClip*> clips;
};

TEST_F(FadeRenderTest, FrameCountsRoundAndAFadeOutRunsTwoFramesPastTheEnd)
{
    PAudioClip* clip = clipOverFile("a.wav", 1, 16, 1000);
    // The fraction in the offset makes rounding visible: 100.6 + 0.5 is cut to 101, where plain
    // truncation would give 100.
    FadeEvent* event = eventOn(clip, 0.0, 500.0, 100.6);
    struct Row {
        double length;
        int64_t in;
        int64_t out;
    } rows[] = {
        {10.4, 10, 12}, {10.5, 11, 13}, {0.49, 0, 0}, {0.5, 1, 3}, {0.51, 1, 3},
    };
    // Lengths are rounded by adding 0.5 and cutting: 10.4 gives 10 and 10.5 gives 11. A fade-out
    // adds its two frames only when something is left, so 0.49 gives 0 for both kinds, not 2, and
    // the job is invalid.
    for (const Row& row : rows) {
        Ref<MFadeIn> in(new MFadeIn);
        in->setLength(row.length);
        MFadeUpdater inJob(*in, *event);
        EXPECT_EQ(inJob.getFrames(), row.in) << row.length;
        EXPECT_EQ(inJob.isValid(), row.in > 0) << row.length;
        if (row.in > 0) {
            EXPECT_EQ(inJob.getStart(), 101) << "trunc(offset + 0.5)";
        }

        Ref<MFadeOut> out(new MFadeOut);
        out->setLength(row.length);
        MFadeUpdater outJob(*out, *event);
        EXPECT_EQ(outJob.getFrames(), row.out) << row.length;
        if (row.out > 0) {
            // For a length of 10.4 this is 100.6 + 500 - 10.4 + 0.5 = 590.7, cut to 590. The start
            // is derived from the unrounded length, not from the frame count.
            EXPECT_EQ(outJob.getStart(), int64_t(100.6 + 500.0 - row.length + 0.5)) << "from the event's end";
            EXPECT_EQ(outJob.getCurve()->getXMax(), double(row.out)) << "the curve spans the frames";
        }
    }

    // No job without a project, a parent node or a curve.
    Ref<MFadeIn> fade(new MFadeIn);
    fade->setLength(100.0);
    clip->setRoot(nullptr);
    EXPECT_FALSE(MFadeUpdater(*fade, *event).isValid()) << "a clip outside a project";
    // The project is put back before the node is taken away, so that the second refusal can have
    // just the one cause.
    clip->setRoot(root);
    event->setParentNode(nullptr);
    EXPECT_FALSE(MFadeUpdater(*fade, *event).isValid()) << "an event outside a node";
    EXPECT_EQ(MFadeJob::liveCount().load(), 0) << "the jobs counted themselves and went";
}

TEST_F(FadeRenderTest, RenderedSamplesAreTheSourceTimesTheCurveBitForBit)
{
    // Stereo float audio across more than one block of 8192 frames.
    PAudioClip* clip = clipOverFile("source.wav", 2, 32, 40000);
    // The fade-out reads 20002 frames from int(1000 + 30000 - 20000.4 + 0.5) = 11000 and so ends
    // at 31002, two past the event's end at 31000. The source is long enough for these frames to
    // be real audio.
    FadeEvent* event = eventOn(clip, 0.0, 30000.0, 1000.0);
    for (const bool fadeIn : {true, false}) {
        SCOPED_TRACE(fadeIn ? "fade-in" : "fade-out");
        Ref<MFade> fade(fadeIn ? static_cast<MFade*>(new MFadeIn(bentCurve(0.0, 1.0)))
                               : static_cast<MFade*>(new MFadeOut(bentCurve(1.0, 0.0))));
        fade->setLength(20000.4);
        ASSERT_TRUE(fade->isDirty());
        renderAndComplete(*fade, *event);

        AudioStream* file = fade->getFile();
        ASSERT_NE(file, nullptr) << "the render completed into the fade";
        const int64_t frames = fadeIn ? 20000 : 20002;
        const int64_t start = fadeIn ? 1000 : int64_t(1000.0 + 30000.0 - 20000.4 + 0.5);
        EXPECT_EQ(file->getLength(), frames);
        EXPECT_EQ(file->getNumChannels(), 2);
        EXPECT_EQ(fs::path(nativeOf(file)).parent_path(), fs::path(folder / "Fades"));
        const std::vector<float> source = readFloats(clip->getAudio(), start, frames);
        const std::vector<float> rendered = readFloats(file, 0, frames);
        // Computed over the rendered frame count, which is 20002 for the fade-out: the extra
        // frames stretch the curve and do not follow it at a constant gain.
        const std::vector<float> gain = gains(*fade->getCurve(), frames);
        std::vector<float> expected(source.size());
        // Two samples share one gain, hence i / 2: samples 6 and 7 both belong to frame 3.
        for (size_t i = 0; i < source.size(); ++i)
            expected[i] = source[i] * gain[i / 2];
        ASSERT_EQ(rendered.size(), expected.size());
        // Compares bytes, which allows no tolerance and even tells 0.0 from -0.0. The sizes are
        // asserted before, since memcmp reads both buffers over the expected length.
        EXPECT_EQ(std::memcmp(rendered.data(), expected.data(), expected.size() * sizeof(float)), 0);

        // Unchanged, the next update renders nothing.
        fade->update(*event);
        EXPECT_FALSE(fade->isRenderPending());
    }
}

TEST_F(FadeRenderTest, ACrossfadeMixesAtTheLeftsChannelsWithTheRightAtItsVolumeRatio)
{
    // At 1000 Hz a millisecond is a frame, so the overlap of 10.4 ms reads directly as 10.4
    // frames.
    root->setSampleRate(1000.0f);
    // Left: stereo constant, right: mono constant; 1 s events overlapping by 10.4 ms.
    writeAudioFile(folder / "left.wav", 2, 1000.0, 32, 2000, [](int64_t, int32_t c) { return c ? 0.25f : 0.5f; });
    // Dividing by a power of two keeps each sample exact in a float, so the mix can be compared
    // for equality. The rising values also give away a wrong start frame.
    writeAudioFile(folder / "right.wav", 1, 1000.0, 32, 2000, [](int64_t f, int32_t) { return float(f) / 4096.0f; });
    Ref<FNPath> leftPath(test::nativePath(folder / "left.wav"));
    Ref<FNPath> rightPath(test::nativePath(folder / "right.wav"));
    auto* leftClip = new PAudioClip(leftPath.get());
    auto* rightClip = new PAudioClip(rightPath.get());
    for (PAudioClip* clip : {leftClip, rightClip}) {
        clip->setRoot(root);
        clips.push_back(clip);
    }
    FadeEvent* left = eventOn(leftClip, 0.0, 1.0, 0.2);
    FadeEvent* right = eventOn(rightClip, 1.0 - 0.0104, 1.0, 0.5);
    right->volume = 2.0f;
    Ref<MCrossFade> crossfade(new MCrossFade(right));
    left->crossfade = crossfade.get();
    right->previous = left;
    const MContext context(root, node);

    // This job is built to look at its numbers and is not posted; update() below makes its own for
    // the render.
    MCrossFadeUpdater job(*crossfade, context, *left);
    ASSERT_TRUE(job.isValid());
    EXPECT_EQ(job.getFrames(), 11) << "trunc(10.4 + 1.5)";
    // 200 + 1000 - 10.4 + 0.5 = 1190.1, cut to 1190.
    EXPECT_EQ(job.getLeftStart(), int64_t(200.0 + 1000.0 - 10.4 + 0.5));
    // The left clip's frame 0 sits at -0.2 s, the right's at 0.4896 s.
    EXPECT_EQ(job.getRightStart(), -200 + job.getLeftStart() - 490);
    EXPECT_EQ(job.getGainRatio(), 2.0f);

    crossfade->update(*left, context);
    ASSERT_TRUE(crossfade->isRenderPending());
    drainWorker();
    serve(2);
    ASSERT_FALSE(crossfade->isRenderPending());
    AudioStream* file = crossfade->getFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getNumChannels(), 2) << "the left source's channels";
    EXPECT_EQ(file->getBitsPerSample(), 32);
    EXPECT_EQ(file->getSampleType(), kSampleFloat);
    EXPECT_EQ(fs::path(nativeOf(file)).filename().string().rfind("CFade", 0), 0u);

    const std::vector<float> rendered = readFloats(file, 0, 11);
    const std::vector<float> rightSamples = readFloats(rightClip->getAudio(), job.getRightStart(), 11, 2);
    const std::vector<float> gainLeft = gains(*crossfade->getLeftCurve(), 11);
    const std::vector<float> gainRight = gains(*crossfade->getRightCurve(), 11);
    for (size_t f = 0; f < 11; ++f)
        for (size_t c = 0; c < 2; ++c) {
            // The right side gets its curve and the volume ratio, the left side its curve alone.
            // The left event's own volume is thus not part of the file. The factor of 2 is exact
            // in binary, so the order of the products does not change the result.
            const float expected = gainLeft[f] * (c ? 0.25f : 0.5f) + gainRight[f] * 2.0f * rightSamples[f * 2 + c];
            EXPECT_EQ(rendered[f * 2 + c], expected) << "frame " << f << " channel " << c;
        }

    // Checked after a load against the left clip the file was rendered for, it stays; against
    // a clip of another channel count (the right one, mono), it goes and renders again.
    crossfade->checkState(context, leftClip);
    EXPECT_EQ(crossfade->getFile(), file);
    EXPECT_FALSE(crossfade->isDirty());
    crossfade->checkState(context, rightClip);
    EXPECT_EQ(crossfade->getFile(), nullptr) << "a file of the left clip's two channels for a mono clip";
    EXPECT_TRUE(crossfade->isDirty());
}

TEST_F(FadeRenderTest, TheGainRatioOfASilentLeftEventIsZero)
{
    // The ratio is right over left, as in 1 / 2 = 0.5. A left volume of zero would give infinity,
    // or NaN when both are zero, so these rows expect 0; the row with -0.0 checks that a negative
    // zero counts as zero too.
    struct Row {
        float left, right, ratio;
    } rows[] = {{1.0f, 2.0f, 2.0f}, {2.0f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {-0.0f, 1.0f, 0.0f}};
    for (const Row& row : rows)
        EXPECT_EQ(MCrossFadeUpdater::gainRatioOf(row.left, row.right), row.ratio) << row.left << " " << row.right;
}

TEST_F(FadeRenderTest, CancellingWhileTheWorkerRendersKeepsTheOldFileAndTheNewOneGoesLater)
{
    Ref<GateStream> gate(gateOf(1, 30000));
    PAudioClip* clip = clipOver(gate.get());
    FadeEvent* event = eventOn(clip, 0.0, 30000.0, 0.0);
    Ref<MFadeIn> fade(new MFadeIn);
    fade->setLength(20000.0);
    renderAndComplete(*fade, *event);
    Ref<AudioStream> old(fade->getFile());
    ASSERT_TRUE(old);
    // A Ref takes over a reference without adding one, while getFile() lends the pointer. Without
    // this retain the Ref would give away a reference that belongs to the fade.
    old->retain();
    const std::string oldPath = nativeOf(old.get());

    // Armed after the first render, so that it is the second one that stops at its first read. The
    // fade has to be marked dirty as well, or update() would find nothing to render.
    gate->armed = true;
    fade->markDirty();
    fade->update(*event);
    ASSERT_TRUE(gate->gate.waitInside()) << "the worker is inside the render";
    // Called between waitInside() and open(), while the worker is surely in the middle of the
    // render. Opening first would let the render finish before it is cancelled.
    fade->cancelUpdaters();
    gate->gate.open();
    drainWorker();
    // Checked before any idle pass: cancelling ends the pending state at once, while the job
    // object itself lives on until the queue deletes it.
    EXPECT_FALSE(fade->isRenderPending()) << "the cancelled job left the pending list";
    EXPECT_EQ(fade->getFile(), old.get()) << "the previous file stays";
    EXPECT_EQ(MFadeJob::liveCount().load(), 1) << "deleted on the main thread, not by the worker";
    serve(2);
    EXPECT_EQ(MFadeJob::liveCount().load(), 0);
    EXPECT_EQ(fade->getFile(), old.get());

    // The cancelled job's file waits five seconds after the last completion.
    std::vector<std::string> partial;
    // The old file is the one name known here, so whatever else lies in the folder must come from
    // the cancelled render.
    for (const auto& entry : fs::directory_iterator(folder / "Fades"))
        if (entry.path().string() != oldPath)
            partial.push_back(entry.path().string());
    ASSERT_EQ(partial.size(), 1u);
    // The clock still stands at the time of the first completion, so repeated passes put the path
    // back each time. Once the clock is moved by the delay, a single pass deletes the file, since
    // nothing else is queued.
    serve(3);
    EXPECT_TRUE(fs::exists(partial[0])) << "kept within five seconds of a completion";
    test::gTestMilliseconds += MFadeModifier::kDeletionDelay;
    serve(1);
    EXPECT_FALSE(fs::exists(partial[0]));
    EXPECT_TRUE(fs::exists(oldPath));
    EXPECT_EQ(MFadeModifier::instance().getQueuedCount(), 0);
}

TEST_F(FadeRenderTest, AJobDroppedByAStoppingWorkerLeavesTheListAndTakesItsFileAlong)
{
    PAudioClip* clip = clipOverFile("a.wav", 1, 16, 5000);
    FadeEvent* event = eventOn(clip, 0.0, 4000.0, 0.0);
    Ref<MFadeIn> fade(new MFadeIn);
    fade->setLength(1000.0);
    HoldingJob hold;
    ASSERT_TRUE(worker->addJob(&hold, 0));
    // Waits until the worker is really inside the holding job; from then on the fade's job can
    // only queue up behind it and has no chance to start.
    ASSERT_TRUE(hold.gate.waitInside());
    fade->update(*event);
    ASSERT_TRUE(fade->isRenderPending());
    std::vector<fs::path> made;
    for (const auto& entry : fs::directory_iterator(folder / "Fades"))
        made.push_back(entry.path());
    ASSERT_EQ(made.size(), 1u) << "the file is made before the job is posted";

    worker->terminate(); // the queued job is cancelled and released without running
    // TearDown terminates the worker that this member points to, so the stopped one is replaced.
    worker = new FWorkerThread("fade render test");
    // One pass handles one item, so the file has to go together with its job and not as a path
    // queued behind it.
    serve(1);
    EXPECT_FALSE(fade->isRenderPending());
    EXPECT_EQ(fade->getFile(), nullptr);
    EXPECT_FALSE(fs::exists(made[0])) << "nobody else knew the file";
    EXPECT_EQ(MFadeJob::liveCount().load(), 0);
}

// A stored fade file of the stored length is taken only when it has the clip's channels and
// rate too; one of another shape (the clip converted since, the file replaced) renders again.
TEST_F(FadeRenderTest, AStoredFileOfAnotherChannelCountOrRateIsRenderedAgain)
{
    PAudioClip* clip = clipOverFile("a.wav", 2, 16, 5000, 48000.0);
    FadeEvent* event = eventOn(clip, 0.0, 4000.0, 0.0);
    const struct {
        int32_t channels;
        double rate;
        bool kept;
    } rows[] = {{2, 48000.0, true}, {1, 48000.0, false}, {3, 48000.0, false}, {2, 44100.0, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.channels << " channels at " << row.rate);
        std::string stored = folder / "Fades";
        fs::create_directories(stored);
        stored += "/Stored.wav";
        writeAudioFile(stored, row.channels, row.rate, 16, 1000, &ramp);
        Ref<FAttributes> tree(new FAttributes);
        Ref<FNPath> where(test::nativePath(stored));
        tree->storeMember("Fade File", where.get());
        // The count agrees with the 1000 frames written and with the fade's length below, so
        // channels and rate are the only things that differ between the rows.
        tree->setInt("Fade File Frame Count", 1000);
        Ref<MFadeIn> fade(new MFadeIn);
        fade->setLength(1000.0);
        ASSERT_TRUE(fade->loadAttributes(*tree));
        ASSERT_NE(fade->getFile(), nullptr) << "a valid file of the stored length";
        // Loading knows no clip and therefore accepts the file by its length; channels and rate
        // can be compared only here, where the event leads to the clip.
        fade->checkState(*event);
        if (row.kept) {
            EXPECT_FALSE(fade->isDirty());
            EXPECT_EQ(nativeOf(fade->getFile()), stored);
            continue;
        }
        EXPECT_TRUE(fade->isDirty());
        EXPECT_EQ(fade->getFile(), nullptr) << "never played in the clip's place";
        renderAndComplete(*fade, *event);
        ASSERT_NE(fade->getFile(), nullptr);
        EXPECT_NE(nativeOf(fade->getFile()), stored);
        EXPECT_EQ(fade->getFile()->getNumChannels(), 2);
        EXPECT_EQ(fade->getFile()->getSampleRate(), 48000.0);
        EXPECT_TRUE(fs::exists(stored)) << "a stored file is the project's: never deleted from here";
    }
}

TEST_F(FadeRenderTest, AReplacedFileIsDeletedOnceTheNewOneIsIn)
{
    PAudioClip* clip = clipOverFile("a.wav", 1, 16, 5000);
    FadeEvent* event = eventOn(clip, 0.0, 4000.0, 0.0);
    Ref<MFadeIn> fade(new MFadeIn);
    fade->setLength(1000.0);
    renderAndComplete(*fade, *event);
    const std::string first = nativeOf(fade->getFile());
    // The new length is what makes the fade dirty; no markDirty() is needed for the second render.
    fade->setLength(2000.0);
    renderAndComplete(*fade, *event);
    const std::string second = nativeOf(fade->getFile());
    ASSERT_NE(first, second);
    EXPECT_EQ(fade->getFile()->getLength(), 2000);
    // The second completion started a new waiting time at the current clock value, so the first
    // file becomes deletable only after the clock has moved by the whole delay.
    test::gTestMilliseconds += MFadeModifier::kDeletionDelay;
    serve(2);
    EXPECT_FALSE(fs::exists(first)) << "the superseded file went";
    EXPECT_TRUE(fs::exists(second));
}

TEST_F(FadeRenderTest, TheFileTypeFollowsTheSourceUnlessItIsReadOnlyAndATakenNameGivesTheNextNumber)
{
    // 100042 modulo 100000 is 42, written with five digits as 00042.
    gPinnedNumber = 100042; // taken modulo 100000
    MFadeRenderJob::setNumberSource(&pinnedNumber);
    PAudioClip* wave = clipOverFile("a.wav", 1, 16, 5000);
    FadeEvent* plain = eventOn(wave, 0.0, 4000.0, 0.0);
    Ref<MFadeIn> fade(new MFadeIn);
    fade->setLength(100.0);
    {
        MFadeUpdater job(*fade, *plain);
        ASSERT_TRUE(job.createFile());
        EXPECT_EQ(fs::path(nativeOf(job.getOutput())).filename(), "FadeIn00042.wav");
    }
    {
        // The number source still gives 100042, and no idle pass has run that could delete the
        // first file. The name is therefore found taken and the number counts up by one.
        MFadeUpdater job(*fade, *plain);
        ASSERT_TRUE(job.createFile());
        EXPECT_EQ(fs::path(nativeOf(job.getOutput())).filename(), "FadeIn00043.wav") << "00042 is taken";
    }

    // An edited clip of two segments cannot be written back: its fades are AIFF files.
    PAudioClip* edited = clipOverFile("b.wav", 1, 16, 5000);
    Ref<FNPath> otherPath(test::nativePath(folder / "a.wav"));
    Ref<AudioCluster> other(new AudioCluster(otherPath.get()));
    // Inserting 50 frames of another file at frame 100 splits the clip's audio into several
    // segments, which makes it read-only. The asserts confirm this state before the file type is
    // judged.
    ASSERT_TRUE(edited->getAudio()->insertRange(100, 50, other.get()));
    ASSERT_GT(edited->getAudio()->countSegments(), 1);
    ASSERT_TRUE(edited->getAudio()->isReadOnly());
    FadeEvent* onEdited = eventOn(edited, 0.0, 4000.0, 0.0);
    Ref<MFadeOut> out(new MFadeOut);
    out->setLength(100.0);
    MFadeUpdater job(*out, *onEdited);
    ASSERT_TRUE(job.createFile());
    // Number 00042 is free again for this name, because the prefix and the extension are part of
    // what must be unique.
    EXPECT_EQ(fs::path(nativeOf(job.getOutput())).filename(), "FadeOut00042.aif");
    EXPECT_STREQ(job.getOutput()->getFileType().getDescription(), "AIFF File");

    // Numbers wrap past 99999.
    gPinnedNumber = 99999;
    // Both calls start from 99999. The first takes it; the second finds it taken, counts on to
    // 100000 and wraps to 00000.
    Ref<FNPath> last(MFadeRenderJob::createExclusiveFile(folder.path(), "CFade", "aif"));
    Ref<FNPath> wrapped(MFadeRenderJob::createExclusiveFile(folder.path(), "CFade", "aif"));
    ASSERT_TRUE(last && wrapped);
    EXPECT_EQ(fs::path(last->nativePath()).filename(), "CFade99999.aif");
    EXPECT_EQ(fs::path(wrapped->nativePath()).filename(), "CFade00000.aif");
}

TEST_F(FadeRenderTest, ASoundDesignerFileGetsItsFormatRecordAtCompletion)
{
    PAudioClip* clip = clipOverFile("a.sd2", 2, 16, 5000, 48000.0);
    root->setSampleRate(48000.0f);
    FadeEvent* event = eventOn(clip, 0.0, 4000.0, 0.0);
    Ref<MFadeIn> fade(new MFadeIn);
    fade->setLength(1000.0);
    // The record is written when the job completes, not while the worker renders, so the file can
    // be opened afresh only after the idle passes in here.
    renderAndComplete(*fade, *event);
    ASSERT_NE(fade->getFile(), nullptr);
    const std::string path = nativeOf(fade->getFile());
    EXPECT_EQ(fs::path(path).extension(), ".sd2");
    // A fresh look at the file finds its format in the resource fork.
    Ref<FNPath> where(test::nativePath(path));
    Ref<AudioFile> again(new AudioFile(where.get()));
    EXPECT_EQ(again->getNumChannels(), 2);
    EXPECT_EQ(again->getSampleRate(), 48000.0);
    EXPECT_EQ(again->getLength(), 1000);
}

TEST_F(FadeRenderTest, PreviewsRenderWithoutAProjectIntoTheTemporaryFolderOrMemory)
{
    ASSERT_EQ(MProject::instance().getActiveRoot(), nullptr);
    Ref<GateStream> source(gateOf(1, 1000));
    // This path is made just to learn where the temporary folder is; no file is created for it.
    const FNPath probe("probe", FNPath::kTemporaryFolder, kPathFile, nullptr, true);
    const fs::path temporary = fs::path(probe.nativePath()).parent_path();

    // Without a curve the default one is used, as the comparison below shows. The last argument
    // chooses between a file and a stream in memory, and the call returns a reference that the
    // caller owns.
    Ref<AudioStream> file(MFadeIn::render(nullptr, source.get(), 100, 500, false));
    ASSERT_TRUE(file);
    const std::string path = nativeOf(file.get());
    EXPECT_EQ(fs::path(path).parent_path(), temporary);
    EXPECT_EQ(file->getLength(), 500);
    const std::vector<float> rendered = readFloats(file.get(), 0, 500);
    const std::vector<float> input = readFloats(source.get(), 100, 500);
    Ref<MInterpolator> linear(MFadeIn::getDefaultCurve());
    const std::vector<float> gain = gains(*linear, 500);
    for (size_t i = 0; i < 500; ++i)
        ASSERT_EQ(rendered[i], input[i] * gain[i]) << i;
    // The stream has to be let go before the check, because the file exists as long as a reference
    // to it does.
    file.reset();
    EXPECT_FALSE(fs::exists(path)) << "a preview's file goes with its last reference";

    Ref<AudioStream> memory(MFadeOut::render(nullptr, source.get(), 0, 300, true));
    ASSERT_TRUE(memory);
    EXPECT_TRUE(memory->isA("AudioMemoryStream"));
    EXPECT_EQ(memory->getLength(), 300) << "no extra frames for a preview";
    EXPECT_EQ(MFadeIn::render(nullptr, source.get(), 0, 0, true), nullptr) << "no frames, no preview";

    // Crossfade previews take both curves or neither.
    Ref<MInterpolator> curve(MFadeIn::getDefaultCurve());
    // One curve given and one missing is refused with null, while two missing ones stand for the
    // default pair.
    EXPECT_EQ(MCrossFade::render(curve.get(), source.get(), 0, nullptr, source.get(), 0, 10, true, 1.0f), nullptr);
    Ref<AudioStream> mixed(MCrossFade::render(nullptr, source.get(), 0, nullptr, source.get(), 0, 10, true, 1.0f));
    ASSERT_TRUE(mixed);
    const std::vector<float> both = readFloats(mixed.get(), 0, 10);
    const std::vector<float> in = readFloats(source.get(), 0, 10);
    // Compared with a tolerance, unlike the other samples: each gain is rounded to float on its
    // own, so their sum may miss one by a tiny amount.
    for (size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(both[i], in[i], 1e-6) << "falling and rising lines sum to one";
    EXPECT_EQ(MFadeJob::liveCount().load(), 0) << "previews are not counted";
}

TEST_F(FadeRenderTest, AFailedPreviewLeavesNoPartialFile)
{
    gPinnedNumber = 7;
    MFadeRenderJob::setNumberSource(&pinnedNumber);
    Ref<GateStream> source(gateOf(1, 1000));
    // Set after gateOf() has filled the stream; this flag affects reads, not writes.
    source->failing = true;
    const FNPath probe("probe", FNPath::kTemporaryFolder, kPathFile, nullptr, true);
    const fs::path expected = fs::path(probe.nativePath()).parent_path() / "FadeIn00007.aif";
    // A leftover of this name would push the render on to number 00008, and the check below would
    // then look at the wrong file.
    fs::remove(expected);
    EXPECT_EQ(MFadeIn::render(nullptr, source.get(), 0, 100, false), nullptr);
    EXPECT_FALSE(fs::exists(expected));
}

// A disk that refuses the bytes of a render, at the limit, one byte below and one above:
// the file the disk did not take whole goes at once, the fade or crossfade keeps its previous
// file, and the user is told once until a render succeeds again.
TEST_F(FadeRenderTest, ARenderTheDiskRefusesLeavesNoFileKeepsTheOldOneAndSaysSo)
{
    const std::string refusal = "There is not enough disk space for this operation!";
    // A fade over three blocks of 8192 frames, and a crossfade of two stereo float files.
    PAudioClip* clip = clipOverFile("a.wav", 1, 16, 40000);
    FadeEvent* event = eventOn(clip, 0.0, 30000.0, 0.0);
    Ref<MFadeIn> fade(new MFadeIn);
    fade->setLength(20000.0);
    PAudioClip* leftClip = clipOverFile("left.wav", 2, 32, 40000);
    PAudioClip* rightClip = clipOverFile("right.wav", 2, 32, 40000);
    FadeEvent* left = eventOn(leftClip, 0.0, 0.5, 0.0);
    // The right event starts at 0.4 s and the left one ends at 0.5 s, so about 0.1 s or some 4410
    // frames are mixed.
    FadeEvent* right = eventOn(rightClip, 0.4, 0.5, 0.0);
    Ref<MCrossFade> crossfade(new MCrossFade(right));
    left->crossfade = crossfade.get();
    right->previous = left;
    const MContext context(root, node);

    // Puts both kinds behind the same two calls, so that one loop can drive them. Each update
    // marks its object dirty first, since nothing else changes between the steps.
    struct Kind {
        const char* what;
        std::function<void()> update;
        std::function<AudioStream*()> file;
    } kinds[] = {
        {"fade", [&] { fade->markDirty(); fade->update(*event); }, [&] { return fade->getFile(); }},
        {"crossfade", [&] { crossfade->markDirty(); crossfade->update(*left, context); },
         [&] { return crossfade->getFile(); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        alerts.clear();
        // Unlimited first: the size of the whole file.
        kind.update();
        drainWorker();
        serveAll();
        ASSERT_NE(kind.file(), nullptr);
        const auto size = fs::file_size(nativeOf(kind.file()));
        const int64_t frames = kind.file()->getLength();
        ASSERT_GT(frames, 0);
        // A refusal right after another says nothing new; after a success it is said again.
        const struct Step {
            int delta;
            bool whole;
            size_t alerts;
        } steps[] = {{-1, false, 1}, {-1, false, 1}, {0, true, 1}, {-1, false, 2}, {1, true, 2}};
        for (const Step& step : steps) {
            SCOPED_TRACE(::testing::Message() << "limit " << step.delta << " from the file's size");
            Ref<AudioStream> previous(kind.file());
            // Keeps the previous stream alive, so that its address stays taken and comparing
            // pointers tells reliably whether the file was replaced.
            previous->retain();
            const std::vector<std::string> before = fadeFiles();
            {
                // The limit must still be in force when the worker writes, so the worker is
                // drained inside this block. It is lifted before the idle passes.
                test::FileSizeLimit full(rlim_t(int64_t(size) + step.delta));
                kind.update();
                drainWorker();
            }
            // Superseded files of earlier steps wait in the queue, as the clock stands still, so a
            // fixed number of passes might not reach the job. For the same reason they stay on
            // disk, and the folder can be compared with its earlier listing.
            serveAll();
            EXPECT_EQ(alertsSaying(refusal), step.alerts);
            if (!step.whole) {
                EXPECT_EQ(kind.file(), previous.get()) << "the previous file stays";
                EXPECT_EQ(fadeFiles(), before) << "no part of the refused file is left";
                continue;
            }
            ASSERT_NE(kind.file(), previous.get());
            EXPECT_EQ(fs::file_size(nativeOf(kind.file())), size);
            EXPECT_EQ(kind.file()->getLength(), frames);
        }
    }
}

// A preview the disk refuses answers none and leaves no file, at the limit, one byte below
// and one above.
TEST_F(FadeRenderTest, APreviewTheDiskRefusesAnswersNoneAndLeavesNoFile)
{
    gPinnedNumber = 11;
    MFadeRenderJob::setNumberSource(&pinnedNumber);
    PAudioClip* clip = clipOverFile("a.wav", 1, 16, 20000);
    AudioStream* source = clip->getAudio();
    Ref<AudioStream> whole(MFadeIn::render(nullptr, source, 0, 10000, false));
    ASSERT_TRUE(whole);
    const std::string path = nativeOf(whole.get());
    const auto size = fs::file_size(path);
    whole.reset();
    // The name must be free again: with the number pinned, each preview below then gets this same
    // path, and the checks look at the right file.
    ASSERT_FALSE(fs::exists(path));
    for (const int delta : {-1, 0, 1}) {
        SCOPED_TRACE(delta);
        Ref<AudioStream> preview;
        {
            // The render runs within the call, so the limit need cover nothing more than this
            // line.
            test::FileSizeLimit full(rlim_t(int64_t(size) + delta));
            preview.reset(MFadeIn::render(nullptr, source, 0, 10000, false));
        }
        // A limit of exactly the file's size is enough; one byte less must give null, not a
        // shortened stream.
        EXPECT_EQ(preview != nullptr, delta >= 0);
        if (preview) {
            EXPECT_EQ(preview->getLength(), 10000);
            EXPECT_EQ(fs::file_size(path), size);
        }
        preview.reset();
        EXPECT_FALSE(fs::exists(path));
    }
    EXPECT_TRUE(alerts.records().empty()) << "a preview's caller says what it failed";
}

TEST_F(FadeRenderTest, ATempoChangeListsTheProjectWithTheCrossfadeChecker)
{
    // The checker is one shared instance, so its list is emptied before and after, to keep
    // projects of other tests out of the count.
    MCrossFadeUpdateChecker::resetForTesting();
    MProject::instance().addRoot(root);
    // Delivers the message as if the tempo track's node had sent it, without changing a tempo. The
    // root has to be in the project list before this.
    root->update(root->getTempoTrack()->getNode(), 1);
    MCrossFadeUpdateChecker& checker = MCrossFadeUpdateChecker::instance();
    ASSERT_EQ(checker.getRootCount(), 1);
    EXPECT_EQ(checker.getRootAt(0), root);
    MProject::instance().removeRoot(root);
    // The list holds plain pointers to roots, so a project that closes before the check has run
    // must not stay in it.
    EXPECT_EQ(checker.getRootCount(), 0) << "a closed project leaves the list";
    MCrossFadeUpdateChecker::resetForTesting();
}

}} // namespace
} // namespace lumetra
