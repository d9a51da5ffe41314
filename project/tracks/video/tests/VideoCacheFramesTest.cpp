// The frame cache with a counting fake reader: lookups never wait, misses queue decodes on
// the worker, decoded frames come back to the file as "ImageChanged", the size limit evicts
// the least recently used frames, and files, clients and clear take frames out again.
#include "project/tracks/video/VideoCache.h"
#include "project/tracks/video/tests/VideoFakes.h"

#include "audio/files/video/VideoFile.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/threads/FWorkerThread.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::Counts;
using testing::CountingHandler;
using testing::FakeVideoFile;

// Holds the worker until opened, so that the requests of a test are all queued first.
class Gate final : public FJob {
public:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        bool done = false;
    };
    explicit Gate(std::shared_ptr<State> state, bool holds) : state_(std::move(state)), holds_(holds) {}
    void execute(uintptr_t) override
    {
        std::unique_lock<std::mutex> hold(state_->mutex);
        if (holds_)
            state_->changed.wait_for(hold, std::chrono::seconds(20), [this] { return state_->open; });
    }
    void cancel() override { open(*state_); }
    void release() override
    {
        {
            std::lock_guard<std::mutex> hold(state_->mutex);
            state_->done = true;
            state_->changed.notify_all();
        }
        delete this;
    }
    static void open(State& state)
    {
        std::lock_guard<std::mutex> hold(state.mutex);
        state.open = true;
        state.changed.notify_all();
    }

private:
    std::shared_ptr<State> state_;
    bool holds_;
};

class VideoCacheFrames : public ::testing::Test {
protected:
    VideoCacheFrames()
    {
        VideoCache::resetForTesting();
        VideoCache::startUp();
        VideoCache::setWorker(worker_);
        file_ = new FakeVideoFile(counts_);
        client_ = cache().newClientId();
    }
    ~VideoCacheFrames() override
    {
        drain();
        if (file_)
            file_->release();
        VideoCache::resetForTesting();
        VideoCache::setWorker(nullptr);
        worker_->terminate();
        FMessenger::getMessenger()->dispatch();
    }
    VideoCache& cache() { return *VideoCache::getInstance(); }

    // The worker waits until open() or drain().
    void hold()
    {
        gate_ = std::make_shared<Gate::State>();
        ASSERT_TRUE(worker_->addJob(new Gate(gate_, true)));
    }
    // Every job queued so far has run; then the main loop delivers what they posted.
    void drain(bool announce = true)
    {
        if (gate_)
            Gate::open(*gate_);
        auto marker = std::make_shared<Gate::State>();
        ASSERT_TRUE(worker_->addJob(new Gate(marker, false)));
        std::unique_lock<std::mutex> wait(marker->mutex);
        ASSERT_TRUE(marker->changed.wait_for(wait, std::chrono::seconds(20), [&] { return marker->done; }));
        wait.unlock();
        FMessenger::getMessenger()->dispatch();
        if (announce)
            FDependencies::getTable().flushDeferred(nullptr);
    }
    UBitmap* ask(int32_t frame, UPoint size = UPoint(43, 34), int32_t client = 0)
    {
        return cache().getImage(client ? client : client_, frame, file_, size);
    }

    Counts counts_;
    FWorkerThread* worker_ = new FWorkerThread("Video Test Worker");
    std::shared_ptr<Gate::State> gate_;
    VideoFile* file_ = nullptr;
    int32_t client_ = 0;
};

TEST_F(VideoCacheFrames, FramesOutsideTheFileAnswerNullAndQueueNothing)
{
    const int32_t count = CountingHandler::kFrames;
    struct Case {
        int32_t frame;
        int32_t decodes; // a frame equal to the count is still looked up
    };
    const Case cases[] = {{-1, 0}, {0, 1}, {1, 1}, {count - 1, 1}, {count, 1}, {count + 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        counts_.decodes = 0;
        EXPECT_EQ(ask(c.frame), nullptr) << "a miss never waits";
        drain();
        EXPECT_EQ(counts_.decodes, c.decodes);
        if (c.decodes) {
            EXPECT_NE(ask(c.frame), nullptr) << "decoded, it is cached";
        }
    }
    EXPECT_EQ(cache().getImage(client_, 0, nullptr, UPoint(43, 34)), nullptr);
}

TEST_F(VideoCacheFrames, EveryMissQueuesAJobAndTheLaterOnesFindTheFrameCached)
{
    struct Case {
        const char* what;
        bool dropFirst;  // the first request's client goes before the jobs run
        bool dropSecond; // the second's too
        int32_t decodes;
    };
    const Case cases[] = {
        {"both run: the second finds the frame and drops itself", false, false, 1},
        {"only the second's client stays: its own job decodes", true, false, 1},
        {"both clients gone: the waiting jobs are dropped", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cache().clear();
        counts_.decodes = 0;
        const int32_t first = cache().newClientId();
        const int32_t second = cache().newClientId();
        hold();
        EXPECT_EQ(ask(7, UPoint(43, 34), first), nullptr);
        EXPECT_EQ(ask(7, UPoint(43, 34), second), nullptr);
        if (c.dropFirst)
            cache().removeClientId(first);
        if (c.dropSecond)
            cache().removeClientId(second);
        drain();
        EXPECT_EQ(counts_.decodes, c.decodes);
        EXPECT_EQ(cache().getImageCount(), c.decodes);
        EXPECT_EQ(cache().getUseCount(file_), c.decodes) << "one use for each cached frame";
        EXPECT_EQ(counts_.opens, counts_.closes + (c.decodes ? 1 : 0)) << "held open while a frame is cached";
    }
}

TEST_F(VideoCacheFrames, ADecodedFrameReachesTheFileAsAChangedFrame)
{
    // What the clip does: it hears the file's change and reads the frames decoded.
    struct Watcher : CmObject {
        CmObject* clone() const override { return nullptr; }
        void update(CmObject* sender, int32_t hint) override
        {
            auto* file = dynamic_cast<VideoFile*>(sender);
            if (hint == 1 && file && file->getChangedFrames(first, last))
                ++changes;
        }
        int32_t changes = 0, first = -1, last = -1;
    } watcher;
    file_->addDependent(&watcher);
    ask(12);
    ask(30, UPoint(20, 16));
    drain();
    file_->removeDependent(&watcher);
    EXPECT_EQ(watcher.changes, 1) << "one announcement for the frames of a pass";
    EXPECT_EQ(watcher.first, 12);
    EXPECT_EQ(watcher.last, 30);
    UBitmap* image = ask(30, UPoint(20, 16));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 20);
    EXPECT_EQ(image->getHeight(), 16);
    // The height is not part of the key: another height of the same width is the same frame.
    EXPECT_EQ(ask(30, UPoint(20, 99)), image);
    EXPECT_EQ(ask(30, UPoint(21, 16)), nullptr) << "another width is another frame";
}

TEST_F(VideoCacheFrames, TheLimitEvictsTheLeastRecentlyUsedFrames)
{
    // 3 MB at 4 bytes a pixel is 1024 × 768 pixels.
    struct Case {
        int32_t cacheSize;
        int32_t height;
        bool recent; // still in the recency list after its own insertion
    };
    const Case cases[] = {
        {3, 767, true}, {3, 768, true}, {3, 769, false},
        // An unloaded preference holds 1, below the minimum: the cache keeps 3 MB.
        {1, 768, true}, {1, 769, false}, {4, 1024, true}, {4, 1025, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cacheSize << " MB, 1024 x " << c.height);
        cache().clear();
        UIntValue value(1, 128);
        value.setValue(c.cacheSize);
        VideoCache::cacheSizeChanged(&value, 1);
        ask(3, UPoint(1024, c.height));
        drain();
        VideoImage* image = cache().findImage(3, file_, 1024);
        ASSERT_NE(image, nullptr) << "the image just inserted stays, whatever the limit";
        EXPECT_EQ(cache().isRecent(image), c.recent);
        EXPECT_EQ(cache().getTotalBytes(), int64_t(1024) * c.height * 4);
        EXPECT_NE(ask(3, UPoint(1024, c.height)), nullptr);
        EXPECT_TRUE(cache().isRecent(image)) << "a lookup puts it back at the front";
    }

    // Three frames of a third of the limit each, then a fourth: the one used longest ago goes.
    cache().clear();
    UIntValue value(1, 128);
    value.setValue(3);
    VideoCache::cacheSizeChanged(&value, 1);
    const UPoint third(1024, 256);
    for (int32_t frame : {1, 2, 3})
        ask(frame, third);
    drain();
    ASSERT_EQ(cache().getImageCount(), 3);
    EXPECT_NE(ask(1, third), nullptr); // frame 2 is now the least recently used
    ask(4, third);
    drain();
    EXPECT_EQ(cache().getImageCount(), 3);
    EXPECT_EQ(cache().findImage(2, file_, 1024), nullptr);
    for (int32_t frame : {1, 3, 4})
        EXPECT_NE(cache().findImage(frame, file_, 1024), nullptr) << frame;
    EXPECT_EQ(cache().getTotalBytes(), int64_t(3) * 1024 * 256 * 4);
    EXPECT_EQ(cache().getUseCount(file_), 3);
}

TEST_F(VideoCacheFrames, ClearMakesDrawingAskForEveryFrameAgain)
{
    ask(5);
    ask(6);
    drain();
    ASSERT_EQ(counts_.decodes, 2);
    cache().clear();
    EXPECT_EQ(cache().getImageCount(), 0);
    EXPECT_EQ(cache().getRecentCount(), 0);
    EXPECT_EQ(cache().getTotalBytes(), 0);
    EXPECT_EQ(cache().getUseCount(file_), 0);
    EXPECT_EQ(counts_.closes, counts_.opens) << "no cached frame keeps the movie open";
    EXPECT_EQ(ask(5), nullptr);
    EXPECT_EQ(ask(6), nullptr);
    drain();
    EXPECT_EQ(counts_.decodes, 4);
    EXPECT_NE(ask(5), nullptr);
}

TEST_F(VideoCacheFrames, AFileLetGoOfLeavesTheCacheAndNothingReachesItAfterwards)
{
    Counts other;
    VideoFile* second = new FakeVideoFile(other);
    ask(8);
    cache().getImage(client_, 8, second, UPoint(43, 34));
    // Decoded, but the announcements are still on their way when the file goes.
    auto marker = std::make_shared<Gate::State>();
    ASSERT_TRUE(worker_->addJob(new Gate(marker, false)));
    {
        std::unique_lock<std::mutex> wait(marker->mutex);
        ASSERT_TRUE(marker->changed.wait_for(wait, std::chrono::seconds(20), [&] { return marker->done; }));
    }
    ASSERT_EQ(cache().getImageCount(), 2);
    // What the clip does when it lets go of its file, then the file's last release.
    dropCachedVideoFrames(file_);
    EXPECT_EQ(cache().getImageCount(), 1);
    EXPECT_EQ(cache().getUseCount(file_), 0);
    EXPECT_EQ(counts_.closes, counts_.opens);
    EXPECT_EQ(file_->getRetainCount(), 1) << "no cached frame holds the file";
    file_->release();
    file_ = nullptr;
    FMessenger::getMessenger()->dispatch(); // the sanitizer catches a delivery to the gone file
    EXPECT_NE(cache().getImage(client_, 8, second, UPoint(43, 34)), nullptr) << "the other file keeps its frame";
    second->release();
    EXPECT_EQ(cache().getImageCount(), 1) << "the frame holds the file, so it is not destroyed yet";
    dropCachedVideoFrames(second);
    EXPECT_EQ(cache().getImageCount(), 0);
    EXPECT_EQ(other.closes, other.opens);
}

TEST_F(VideoCacheFrames, ClientIdsStartAtTwoAndRemovedOnesAreGone)
{
    VideoCache::resetForTesting();
    VideoCache::startUp();
    const int32_t first = cache().newClientId();
    const int32_t second = cache().newClientId();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 3);
    cache().removeClientId(first);
    EXPECT_FALSE(cache().isClientId(first));
    EXPECT_TRUE(cache().isClientId(second));
    EXPECT_EQ(cache().newClientId(), 4) << "an id is never handed out twice";
}

TEST(VideoImageOrder, ByFileThenFrameThenWidthAndNotHeight)
{
    Counts counts;
    auto* a = new FakeVideoFile(counts);
    auto* b = new FakeVideoFile(counts);
    VideoFile* low = a < b ? a : b;
    VideoFile* high = a < b ? b : a;
    VideoImage base(0, 5, low, UPoint(40, 30));
    struct Case {
        VideoFile* file;
        int32_t frame;
        UPoint size;
        int32_t order; // of the case against the base
    };
    const Case cases[] = {
        {low, 5, UPoint(40, 30), 0},  {low, 5, UPoint(40, 99), 0}, {low, 5, UPoint(41, 30), 1},
        {low, 5, UPoint(39, 30), -1}, {low, 6, UPoint(1, 1), 1},   {low, 4, UPoint(99, 99), -1},
        {high, 0, UPoint(1, 1), 1},
    };
    for (const Case& c : cases) {
        VideoImage other(0, c.frame, c.file, c.size);
        EXPECT_EQ(other.compare(&base), c.order) << c.frame << " " << c.size.x;
        EXPECT_EQ(base.compare(&other), -c.order);
        EXPECT_EQ(other.isEqual(&base), c.order == 0);
    }
    EXPECT_EQ(base.hash(-1), 0);
    EXPECT_EQ(base.hash(7), int32_t((reinterpret_cast<uintptr_t>(low) + 5) % 7));
    EXPECT_EQ(base.getByteSize(), 40u * 30u * 4u);
    a->release();
    b->release();
}

}} // namespace
} // namespace lumetra
