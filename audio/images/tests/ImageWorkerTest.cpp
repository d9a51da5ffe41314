/*
 * Runs waveform image jobs on the real worker thread while the test thread plays the main loop,
 * and checks when a job may run, what it leaves in the image and how often dependents hear of it.
 * A request posts a message, the main loop turns it into a job, the worker runs the job and leaves
 * a deferred change, and the next flush delivers that to the watchers. A stream that can hold its
 * first read pins the worker mid-build, so that pauses, cancels, new edits and abandoned owners
 * meet it at a known point. Worker, message queue, dependency table and transport are shared by
 * the process, so the fixture settles them after each test. A last test, without the fixture, has
 * two threads retain and release one stream.
 */
#include "audio/images/AudioImage.h"
#include "audio/images/tests/ImageSupport.h"
#include "audio/images/tests/ImageWorkerSupport.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/threads/FWorkerThread.h"
#include "persistence/files/tests/TempFolder.h"
#include "transport/TGTransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::test;
constexpr auto kBound = kWorkerBound;

// Memory audio whose reads the test sees and can hold: the first read waits for the gate.
class GatedStream : public AudioMemoryStream {
public:
    int64_t readFrames(int64_t count, void* buffer) override
    {
        std::unique_lock<std::mutex> hold(mutex_);
        // Counted and signalled before the wait, so that waitForRead returns while the read is
        // still held.
        ++reads_;
        changed_.notify_all();
        // Only the first read stops here. The wait gives up after the bound, so a test that fails
        // before open() does not hold the worker for good.
        if (reads_ == 1)
            changed_.wait_for(hold, kBound, [this] { return open_; });
        // The lock is still held here: reads() waits until a copy in progress has ended.
        return AudioMemoryStream::readFrames(count, buffer);
    }
    void open()
    {
        std::lock_guard<std::mutex> hold(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool waitForRead()
    {
        std::unique_lock<std::mutex> hold(mutex_);
        // The predicate looks at the count, so a read that came before this call is seen too.
        return changed_.wait_for(hold, kBound, [this] { return reads_ > 0; });
    }
    int reads()
    {
        std::lock_guard<std::mutex> hold(mutex_);
        return reads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int reads_ = 0;
    bool open_ = false;
};

GatedStream* gatedAudio(int64_t frames)
{
    auto* stream = new GatedStream;
    stream->setNumChannels(1);
    stream->setBitsPerSample(16);
    // Both bytes of a sample are equal, so it is 0x1010 in either byte order.
    std::vector<uint8_t> bytes(size_t(frames) * 2, 0x10);
    stream->writeFrames(frames, bytes.data());
    // Writing moved the position to the end; the build has to start at frame 0.
    stream->setPosition(0);
    return stream;
}

// Keeps the hint of each update in order of delivery, so a test can check both the number of
// announcements and their value.
class Watcher : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
    std::vector<int32_t> hints;
};

class ImageWorkerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The worker ends first: a cancelled or stopped job may still leave a change, and the main
        // loop run after it delivers that before the next test starts.
        PImageWorkerThread::shutdown();
        mainLoop();
        // The transport outlives the test; one left running would pause the worker of the next
        // test.
        gTransport().stop();
    }
    static void mainLoop() { runMainLoop(); }
    static void drain() { drainImageWorker(); }
};

TEST_F(ImageWorkerTest, RepeatedRequestsWhileBusyMakeOneJobThatLoadsACurrentFile)
{
    testing::TempFolder folder;
    writeAudio(folder / "P/Audio/take.wav", 1, blocksOf({0x100, 0x200}));
    Ref<FNPath> audioPath(new FNPath((folder / "P/Audio/take.wav").c_str(), kPathFile));
    Ref<AudioFile> stream(new AudioFile(audioPath.get()));
    Ref<FNPath> images(new FNPath((folder / "P/Images").c_str(), kPathFolder));
    std::filesystem::create_directories(folder / "P/Images");
    {
        Ref<FNPath> path(AudioImage::makeImagePath(stream.get(), images.get(), nullptr));
        Ref<AudioImage> image(new AudioImage(stream.get(), path.get(), false));
        ASSERT_TRUE(image->build(0, 0));
        // A build gives 2 for this block (0x100 >> 7), so 0x55 can only have come from the saved
        // file.
        image->valueAt(0)[0] = 0x55; // only the file brings this back
        ASSERT_TRUE(image->saveImageFile());
    }
    Ref<PAudioImage> owner(PAudioImage::create(stream.get(), images.get(), nullptr));
    ASSERT_NE(owner, nullptr);
    // Drops the values but marks the image as present in its file: completing it then means
    // loading, not building.
    owner->getImage()->clearValues();
    owner->getImage()->setFlags(AudioImage::kInFile, true);
    Watcher watcher;
    owner->addDependent(&watcher);
    // The first request sets the busy flag and posts the work; while the flag is set, further
    // requests are refused and post nothing.
    EXPECT_TRUE(owner->requestCompletion());
    EXPECT_FALSE(owner->requestCompletion()) << "busy: drawing again asks for nothing";
    EXPECT_FALSE(owner->requestCompletion());
    EXPECT_FALSE(owner->isValid());
    EXPECT_EQ(owner->getPostedWork(), std::vector<int32_t>{PAudioImage::kEnsureComplete});
    mainLoop(); // the message queues the job
    // The drain puts its marker behind the jobs already queued, so it has to follow the main loop:
    // before it, the marker would run ahead of the job.
    drain();
    EXPECT_FALSE(owner->isBusy());
    EXPECT_TRUE(owner->isValid());
    EXPECT_EQ(owner->getImage()->valueAt(0)[0], 0x55) << "loaded, not built";
    EXPECT_EQ(watcher.hints, std::vector<int32_t>{1});
    // The watcher is on the stack and goes before the owner, so it leaves the list of dependents
    // while both still exist.
    owner->removeDependent(&watcher);
}

TEST_F(ImageWorkerTest, EachKindDoesItsWorkAndOnlyTheBuildsAnnounce)
{
    testing::TempFolder folder;
    writeAudio(folder / "take.wav", 1, blocksOf({0x100, 0x200, 0x300}));
    Ref<FNPath> audioPath(new FNPath((folder / "take.wav").c_str(), kPathFile));
    Ref<FNPath> imagePath(new FNPath((folder / "take.peak").c_str(), kPathFile));
    const struct {
        int32_t kind;
        bool built, saved, announced;
    } rows[] = {
        {PAudioImage::kEnsureComplete, true, true, true},
        {PAudioImage::kBuild, true, false, true},
        {PAudioImage::kBuildAndSave, true, true, true},
        {PAudioImage::kSave, false, false, false}, // an incomplete image is not written
    };
    for (const auto& row : rows) {
        // Without this, the file saved by one row would still be there for the next, and the check
        // of what was saved would mean nothing.
        std::filesystem::remove(imagePath->nativePath());
        Ref<AudioFile> stream(new AudioFile(audioPath.get()));
        Ref<PAudioImage> owner(new PAudioImage(stream.get(), new AudioImage(stream.get(), imagePath.get(), false), 0));
        Watcher watcher;
        owner->addDependent(&watcher);
        // Set by hand because queueJob is called without a request; the check below then shows
        // that the job clears it, even when it only tries to save.
        owner->setBusy(true);
        owner->queueJob(row.kind);
        drain();
        EXPECT_FALSE(owner->isBusy()) << row.kind;
        // 768 frames make three blocks of 256, one value each in mono.
        EXPECT_EQ(owner->getImage()->getValueCount(), row.built ? 3 : 0) << row.kind;
        EXPECT_EQ(std::filesystem::exists(imagePath->nativePath()), row.saved) << row.kind;
        EXPECT_EQ(watcher.hints.size(), row.announced ? 1u : 0u) << row.kind;
        owner->removeDependent(&watcher);
    }
}

TEST_F(ImageWorkerTest, AFailureIsAnnouncedOnceAndRetriedOnRequest)
{
    testing::TempFolder folder;
    Ref<FNPath> gone(new FNPath((folder / "gone.wav").c_str(), kPathFile));
    Ref<AudioFile> stream(new AudioFile(gone.get()));
    // No image is passed in; the owner still has one to build into, as getImage() shows below.
    Ref<PAudioImage> owner(new PAudioImage(stream.get(), nullptr, 0));
    Watcher watcher;
    owner->addDependent(&watcher);
    EXPECT_FALSE(owner->retryAfterError()) << "nothing failed yet";
    owner->queueJob(PAudioImage::kBuild);
    drain();
    EXPECT_TRUE(owner->getImage()->getFlags() & AudioImage::kBuildFailed);
    EXPECT_EQ(watcher.hints.size(), 1u) << "the failure flag changed";
    // The flag is already set, so this second failure changes no state and sends no announcement.
    owner->queueJob(PAudioImage::kBuild);
    drain();
    EXPECT_EQ(watcher.hints.size(), 1u) << "failing again changes nothing";
    writeAudio(folder / "gone.wav", 1, blocksOf({0x100}));
    Ref<AudioFile> found(new AudioFile(gone.get()));
    // A new stream on the same path, now that the file exists, replaces the one that failed.
    owner->getImage()->setStream(found.get());
    // The retry clears the failure flag at once, on this thread, and posts its work as a message;
    // hence the main loop before the drain.
    EXPECT_TRUE(owner->retryAfterError());
    EXPECT_FALSE(owner->getImage()->getFlags() & AudioImage::kBuildFailed);
    mainLoop();
    drain();
    EXPECT_EQ(owner->getImage()->getValueCount(), 1);
    EXPECT_EQ(watcher.hints.size(), 2u);
    owner->removeDependent(&watcher);
}

TEST_F(ImageWorkerTest, AJobForAnAbandonedOwnerDoesNothing)
{
    // The first build only serves to occupy the worker, so that the second owner's job is still
    // waiting when that owner is abandoned.
    Ref<GatedStream> busyAudio(gatedAudio(1000));
    Ref<PAudioImage> first(new PAudioImage(busyAudio.get(), nullptr, 0));
    first->queueJob(PAudioImage::kBuild);
    ASSERT_TRUE(busyAudio->waitForRead()) << "the worker is held in the first build";
    Ref<AudioMemoryStream> audio(memoryAudio(1, blocksOf({0x100})));
    Ref<PAudioImage> owner(new PAudioImage(audio.get(), nullptr, 0));
    Watcher watcher;
    owner->addDependent(&watcher);
    owner->queueJob(PAudioImage::kBuild);
    owner->abandon();
    owner.reset(); // the clip lets go; the queued job still holds the owner
    busyAudio->open();
    drain();
    EXPECT_TRUE(watcher.hints.empty());
    // 1,000 frames are three whole blocks and one of 232 frames, which gets a value too: four in
    // all.
    EXPECT_EQ(first->getImage()->getValueCount(), 4) << "the first build ran to its end";
}

// A view told that its image is done draws it and waits no more: an announcement that found
// the image still busy with the job that sent it left the view waiting for one that never came.
// The main loop flushes changes as fast as it can while the worker builds, so an announcement
// sent before the job stopped counting is soon delivered in that gap.
TEST_F(ImageWorkerTest, AnAnnouncedBuildFindsTheImageValid)
{
    Ref<AudioMemoryStream> audio(memoryAudio(1, blocksOf({0x100, 0x200})));
    Ref<PAudioImage> owner(new PAudioImage(audio.get(), nullptr, 0));
    struct ValidWhenTold : CmObject {
        void update(CmObject* sender, int32_t) override
        {
            // Validity is asked inside the update itself, at the moment a view would draw; asked
            // later, the busy flag would have had time to clear.
            ++told;
            invalid += static_cast<PAudioImage*>(sender)->isValid() ? 0 : 1;
        }
        std::atomic<int> told{0};
        int invalid = 0;
    } watcher;
    owner->addDependent(&watcher);
    // The gap between an early announcement and the end of the job is short, so one build would
    // seldom hit it; many builds with constant flushing make a hit likely.
    constexpr int kBuilds = 400;
    for (int i = 0; i < kBuilds; ++i) {
        owner->setBusy(true);
        owner->queueJob(PAudioImage::kBuild);
        const auto until = std::chrono::steady_clock::now() + kBound;
        // Flushes without sleeping and without dispatching messages, to deliver the change as soon
        // as it appears.
        while (watcher.told <= i && std::chrono::steady_clock::now() < until)
            FDependencies::getTable().flushDeferred(nullptr);
        // Equality rather than a lower bound: a build announced twice would fail here as well.
        ASSERT_EQ(watcher.told, i + 1) << "build " << i << " was not announced";
    }
    drain(); // the jobs' references come back
    EXPECT_EQ(watcher.invalid, 0) << "of " << kBuilds << " announcements";
    EXPECT_TRUE(owner->isValid());
    owner->removeDependent(&watcher);
}

TEST_F(ImageWorkerTest, AStartPausesTheWorkerAfterTheRunningBuildAndAStopOrLocateResumesIt)
{
    // Once for each way of resuming. The locate round comes last and calls no stop; TearDown does
    // that.
    for (const bool locate : {false, true}) {
        Ref<GatedStream> audio(gatedAudio(40000));
        Ref<PAudioImage> owner(new PAudioImage(audio.get(), nullptr, 0));
        owner->queueJob(PAudioImage::kBuild);
        ASSERT_TRUE(audio->waitForRead());
        gTransport().start();
        // The change notice is what tells the worker of the start. The build is still held in its
        // first read, so the pause is marked without waiting for the build to end.
        gTransport().changed(1);
        EXPECT_TRUE(PImageWorkerThread::instance().getThread().isPaused());
        audio->open();
        if (locate)
            gTransport().locate(TTime(gSecondsDomain, 1.0));
        else
            gTransport().stop();
        gTransport().changed(1);
        EXPECT_FALSE(PImageWorkerThread::instance().getThread().isPaused()) << locate;
        drain();
        // 40,000 / 256 is 156.25, so the last value covers the 64 frames left over.
        EXPECT_EQ(owner->getImage()->getValueCount(), 157) << "the build was not cut short";
        // Two reads of 16,384 frames and one of 7,232: the pause did not make the build start
        // again.
        EXPECT_EQ(audio->reads(), 3);
    }
}

TEST_F(ImageWorkerTest, AJobQueuedWhileTheTransportRunsWaitsForItsStop)
{
    Ref<GatedStream> audio(gatedAudio(40000));
    Ref<PAudioImage> owner(new PAudioImage(audio.get(), nullptr, 0));
    // The flag is how this test sees the build end. A drain cannot be used, as its marker would
    // wait behind the job that the pause holds back.
    owner->setBusy(true);
    owner->queueJob(PAudioImage::kBuild);
    ASSERT_TRUE(audio->waitForRead());
    gTransport().start();
    gTransport().changed(1);
    // Queued during the running build: its wake-up is pending when the build ends.
    Ref<AudioMemoryStream> other(memoryAudio(1, blocksOf({0x100})));
    // A stream of its own, with no gate: if this job started during playback, it would finish and
    // leave a value.
    Ref<PAudioImage> queued(new PAudioImage(other.get(), nullptr, 0));
    queued->setBusy(true);
    queued->queueJob(PAudioImage::kBuild);
    audio->open();
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (owner->isBusy() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_FALSE(owner->isBusy()) << "the running build ends";
    // The worker holds the queued job: the worker's end cancels it unrun.
    PImageWorkerThread::shutdown();
    // One block was there to build, so a count of 0 means that the job did not get as far as a
    // value.
    EXPECT_EQ(queued->getImage()->getValueCount(), 0) << "it did not run during playback";
    EXPECT_FALSE(queued->isBusy());
    gTransport().stop();
    mainLoop();
    // The cancelled job did its owner no lasting harm: the same object builds its single block on
    // a worker made after the shutdown.
    queued->queueJob(PAudioImage::kBuild);
    drain();
    EXPECT_EQ(queued->getImage()->getValueCount(), 1);
}

TEST_F(ImageWorkerTest, TerminatingStopsARunningBuildAtItsNextRead)
{
    Ref<GatedStream> audio(gatedAudio(40000)); // three reads of 16,384 frames
    Ref<PAudioImage> owner(new PAudioImage(audio.get(), nullptr, 0));
    Watcher watcher;
    owner->addDependent(&watcher);
    owner->queueJob(PAudioImage::kBuild);
    Ref<AudioMemoryStream> other(memoryAudio(1, blocksOf({0x100})));
    Ref<PAudioImage> queued(new PAudioImage(other.get(), nullptr, 0));
    queued->setBusy(true);
    queued->queueJob(PAudioImage::kBuild);
    ASSERT_TRUE(audio->waitForRead());
    // Shutdown keeps this thread until the running build has ended, and the build waits at the
    // gate, so another thread has to open it. Opening before the cancel is requested would let the
    // build go on to its second read.
    std::thread opener([&] {
        // Once terminate has asked the build to stop, the read it waits in may end.
        const auto until = std::chrono::steady_clock::now() + kBound;
        while (!owner->getImage()->isCancelRequested() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        audio->open();
    });
    PImageWorkerThread::shutdown();
    // The thread uses the locals by reference, and joining it also ensures that it has finished
    // with the image before the checks.
    opener.join();
    EXPECT_EQ(PImageWorkerThread::current(), nullptr);
    EXPECT_EQ(audio->reads(), 1) << "no read after the cancel";
    // The first read did return its frames, yet a build that was stopped leaves no partial values.
    EXPECT_EQ(owner->getImage()->getValueCount(), 0);
    EXPECT_TRUE(owner->getImage()->getFlags() & AudioImage::kBuildFailed);
    EXPECT_FALSE(owner->getImage()->isCancelRequested()) << "a later build may run";
    EXPECT_FALSE(queued->isBusy()) << "a cancelled job clears the flag";
    EXPECT_EQ(queued->getImage()->getValueCount(), 0) << "and never ran";
    mainLoop();
    EXPECT_EQ(watcher.hints, std::vector<int32_t>{1}) << "the failure is announced";
    owner->removeDependent(&watcher);
    // A later job makes a new worker.
    queued->queueJob(PAudioImage::kBuild);
    drain();
    EXPECT_EQ(queued->getImage()->getValueCount(), 1);
}

TEST_F(ImageWorkerTest, TheTransportsEndTakesTheWorkerWithIt)
{
    // instance() makes the worker when there is none, while current() only reports it, so the
    // checks for null below do not bring it back.
    PImageWorkerThread::instance();
    ASSERT_NE(PImageWorkerThread::current(), nullptr);
    // Sends the worker, by hand, the notice with hint 2 from the transport. The worker goes during
    // this call, so the next line asks current() again instead of keeping the pointer.
    PImageWorkerThread::current()->update(&gTransport(), 2);
    EXPECT_EQ(PImageWorkerThread::current(), nullptr);
}

// The positive peaks of the image, one per block of mono audio.
std::vector<int32_t> positivePeaks(AudioImage& image)
{
    std::vector<int32_t> peaks;
    // Byte 0 of a value is its positive peak and byte 1 its negative one. In mono there is one
    // value per block, so i is also the block number.
    for (int32_t i = 0; i < image.getValueCount(); ++i)
        peaks.push_back(image.valueAt(i)[0]);
    return peaks;
}

TEST_F(ImageWorkerTest, TheWorkerAppliesEachOwnersEditsAsAsked)
{
    // Four files, each built, then rewritten on disk as an edit leaves it. Blocks that the
    // edit did not touch are rewritten too (0x4000 and up), so that a value from the old
    // image shows what was kept and moved rather than computed again.
    testing::TempFolder folder;
    // Peaks are samples >> 7: 0x100 to 0x400 give 2, 4, 6, 8, and 0x4000, 0x7F00, 0x5000, 0x6000
    // give 128, 254, 160, 192. In the first row frames 300 to 399 lie in block 1, so only that
    // turns to 254 while 2 and 6 stay. The insertion puts 254 at block 1 and moves 4 and 6 up; the
    // removal drops 4 and moves 6 and 8 down. Two edits together leave no old value.
    const struct Row {
        const char* what;
        std::vector<int16_t> before, after;
        // A request is its kind, first frame and frame count; in a shift, a negative count removes
        // frames.
        std::vector<AudioImage::Request> edits;
        std::vector<int32_t> peaks;
    } rows[] = {
        {"a range: block 1 alone", {0x100, 0x200, 0x300}, {0x4000, 0x7F00, 0x5000},
         {{AudioImage::Request::kBuild, 300, 100}}, {2, 254, 6}},
        {"an insertion of one block at block 1", {0x100, 0x200, 0x300}, {0x4000, 0x7F00, 0x200, 0x5000},
         {{AudioImage::Request::kShiftAndBuild, 256, 256}}, {2, 254, 4, 6}},
        {"a removal of block 1", {0x100, 0x200, 0x300, 0x400}, {0x4000, 0x5000, 0x6000},
         {{AudioImage::Request::kShiftAndBuild, 256, -256}}, {2, 6, 8}},
        {"two edits at once: the whole stream", {0x100, 0x200, 0x300}, {0x4000, 0x7F00, 0x5000, 0x6000},
         {{AudioImage::Request::kBuild, 0, 256}, {AudioImage::Request::kShiftAndBuild, 256, 256}},
         {128, 254, 160, 192}},
    };
    struct Clip {
        Ref<AudioFile> stream;
        Ref<PAudioImage> owner;
        // On the heap because the owner keeps the watcher's address, which must stay the same when
        // the Clip is moved into the vector.
        std::unique_ptr<Watcher> watcher;
    };
    std::vector<Clip> clips;
    for (const Row& row : rows) {
        const std::string path = folder / (std::to_string(clips.size()) + ".wav");
        writeAudio(path, 1, blocksOf(row.before));
        Ref<FNPath> where(new FNPath(path.c_str(), kPathFile));
        Clip clip{Ref<AudioFile>(new AudioFile(where.get())), {}, std::make_unique<Watcher>()};
        clip.owner.reset(new PAudioImage(clip.stream.get(), nullptr, 0));
        // Built directly on this thread, to have the old values in place before the file changes.
        ASSERT_TRUE(clip.owner->getImage()->build(0, 0, true)) << row.what;
        writeAudio(path, 1, blocksOf(row.after));
        clip.stream.reset(new AudioFile(where.get())); // the edited file, as its clip has it
        // The image has to read the rewritten file; its values stay those of the old one until the
        // job runs.
        clip.owner->getImage()->setStream(clip.stream.get());
        clip.owner->addDependent(clip.watcher.get());
        for (const AudioImage::Request& edit : row.edits) {
            const bool accepted = edit.kind == AudioImage::Request::kBuild
                                      ? clip.owner->requestBuild(edit.first, edit.count)
                                      : clip.owner->requestShiftAndBuild(edit.first, edit.count);
            EXPECT_TRUE(accepted) << row.what;
        }
        EXPECT_TRUE(clip.owner->isBusy()) << row.what << ": drawing waits for the edits";
        EXPECT_FALSE(clip.owner->requestCompletion()) << row.what;
        EXPECT_EQ(clip.owner->getPostedWork(), std::vector<int32_t>{PAudioImage::kApplyEdits})
            << row.what << ": one job takes every edit asked for before it ran";
        EXPECT_EQ(clip.owner->getImage()->getRequests(), row.edits) << row.what << ": logged as asked";
        clips.push_back(std::move(clip));
    }
    mainLoop(); // the messages queue the jobs, all on the one worker
    drain();
    // One clip was added per row, in order, so the same index finds the expected result.
    for (size_t i = 0; i < clips.size(); ++i) {
        PAudioImage& owner = *clips[i].owner;
        EXPECT_FALSE(owner.isBusy()) << rows[i].what;
        EXPECT_FALSE(owner.hasPendingEdits()) << rows[i].what;
        EXPECT_TRUE(owner.isValid()) << rows[i].what;
        EXPECT_EQ(positivePeaks(*owner.getImage()), rows[i].peaks) << rows[i].what;
        EXPECT_TRUE(owner.getImage()->getFlags() & AudioImage::kChanged) << rows[i].what;
        EXPECT_EQ(clips[i].watcher->hints, std::vector<int32_t>{1}) << rows[i].what << ": announced once";
        owner.removeDependent(clips[i].watcher.get());
    }
}

TEST_F(ImageWorkerTest, AnEditAskedForWhileItsJobRunsGetsAJobOfItsOwn)
{
    // The first edit's job is held in its first read; the edit asked for meanwhile is not
    // lost to the job that already took its edits.
    Ref<GatedStream> audio(gatedAudio(1000));
    Ref<PAudioImage> owner(new PAudioImage(audio.get(), nullptr, 0));
    Watcher watcher;
    owner->addDependent(&watcher);
    // The range is only block 0, but an image without values has nothing to keep, so the whole
    // stream is built.
    ASSERT_TRUE(owner->requestBuild(0, 256));
    mainLoop();
    ASSERT_TRUE(audio->waitForRead()) << "the job runs and took its edit";
    EXPECT_FALSE(owner->hasPendingEdits());
    // A shift by 0 frames moves nothing but is still an edit, and it is accepted although the
    // owner is busy with the first one.
    ASSERT_TRUE(owner->requestShiftAndBuild(512, 0));
    EXPECT_TRUE(owner->hasPendingEdits());
    // The list still holds the work whose job has already started, hence two entries.
    EXPECT_EQ(owner->getPostedWork(), (std::vector<int32_t>{PAudioImage::kApplyEdits, PAudioImage::kApplyEdits}));
    audio->open();
    // The first job's announcement is delivered before the second job may run: two
    // announcements waiting at once are one.
    waitForImageWorker();
    // Only the flush, not the whole main loop: that would dispatch the second edit's message
    // first, and its job could end before the first announcement was delivered.
    FDependencies::getTable().flushDeferred(nullptr);
    mainLoop();
    drain();
    EXPECT_FALSE(owner->hasPendingEdits());
    EXPECT_FALSE(owner->isBusy());
    EXPECT_EQ(owner->getImage()->getValueCount(), 4) << "the first edit built the empty image whole";
    EXPECT_EQ(watcher.hints, (std::vector<int32_t>{1, 1}));
    owner->removeDependent(&watcher);
}

TEST_F(ImageWorkerTest, AnAbandonedOwnersEditsAreLeftAlone)
{
    Ref<AudioMemoryStream> audio(memoryAudio(1, blocksOf({0x100, 0x200})));
    Ref<PAudioImage> owner(new PAudioImage(audio.get(), nullptr, 0));
    ASSERT_TRUE(owner->requestBuild(0, 0));
    // The request is still a posted message here, not yet a job, so the abandoned owner is met one
    // step earlier than in the test with a held worker.
    owner->abandon();
    mainLoop();
    drain();
    // Without the abandoning, this would be two values, one for each block.
    EXPECT_EQ(owner->getImage()->getValueCount(), 0);
    EXPECT_FALSE(owner->isBusy()) << "the job's release clears the flag";
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::test;

// The worker's accessor retains and releases the stream while the main thread does.
TEST(ImageStreamCount, RetainsAndReleasesFromTwoThreadsKeepTheCount)
{
    Ref<AudioMemoryStream> stream(memoryAudio(1, std::vector<int16_t>(512, 100)));
    // Each retain is paired with a release, and the Ref keeps a reference throughout, so the count
    // moves between 1 and 3 and does not reach the 0 that would delete the stream.
    auto churn = [&] {
        for (int i = 0; i < 20000; ++i) {
            stream->retain();
            stream->release();
        }
    };
    std::thread other(churn);
    // The same loop runs here while the other thread is in its own; an increment or decrement lost
    // between them would leave a count other than 1.
    churn();
    other.join();
    EXPECT_EQ(stream->getRetainCount(), 1);
}

}} // namespace
} // namespace lumetra
