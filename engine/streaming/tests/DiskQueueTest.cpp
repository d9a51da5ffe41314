#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/EngineStatus.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/streaming/ClusterPool.h"
#include "engine/streaming/DiskFile.h"
#include "engine/streaming/EngineDiskRequest.h"
#include "engine/streaming/tests/FaultDiskIo.h"
#include "persistence/files/tests/TempFolder.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A request whose kind and channel name it in the order checks.
DiskRequest* request(std::vector<std::unique_ptr<DiskRequest>>& keep, int32_t kind, int32_t channel)
{
    keep.push_back(std::make_unique<DiskRequest>());
    DiskRequest* r = keep.back().get();
    r->kind = kind;
    r->channel = channel;
    return r;
}

std::vector<DiskRequest*> order(DiskQueue& queue)
{
    DiskRequest* out[64];
    const int32_t n = queue.snapshot(out, 64);
    return {out, out + n};
}

class DiskQueueOrder : public ::testing::Test {
protected:
    // A queue of 6 requests of other channels, which the tests add to; the queue is emptied
    // by hand at the end so that nothing touches the disk.
    void SetUp() override
    {
        for (int32_t i = 0; i < 6; ++i)
            queue.post(request(keep, kDiskRead, i < 3 ? 1 : 2), false);
    }
    void TearDown() override
    {
        for (DiskRequest* r : order(queue))
            queue.remove(r);
    }

    std::vector<std::unique_ptr<DiskRequest>> keep;
    DiskQueue queue;
};

TEST_F(DiskQueueOrder, AnUrgentOpenFetchesTheChannelsCloseToSecondPlaceAndFollowsIt)
{
    DiskRequest* close = request(keep, kDiskClose, 5);
    queue.post(close, true); // closes always go to the end
    queue.post(request(keep, kDiskRead, 3), false);
    DiskRequest* open = request(keep, kDiskOpen, 5);
    queue.post(open, true);
    auto q = order(queue);
    ASSERT_EQ(q.size(), 9u);
    EXPECT_EQ(q[1], close);
    EXPECT_EQ(q[2], open);
    EXPECT_EQ(q[8]->channel, 3);

    // Without a close of its channel an urgent open takes second place.
    DiskRequest* other = request(keep, kDiskOpen, 7);
    queue.post(other, true);
    EXPECT_EQ(order(queue)[1], other);
}

TEST_F(DiskQueueOrder, AnUrgentOpenBehindTheHeadsCloseGoesSecond)
{
    for (DiskRequest* r : order(queue))
        queue.remove(r);
    DiskRequest* close = request(keep, kDiskClose, 5);
    queue.post(close, false);
    queue.post(request(keep, kDiskRead, 1), false);
    DiskRequest* open = request(keep, kDiskOpen, 5);
    queue.post(open, true);
    auto q = order(queue);
    EXPECT_EQ(q[0], close);
    EXPECT_EQ(q[1], open);
}

TEST_F(DiskQueueOrder, AnUrgentReadLandsRightBehindItsChannelsPendingOpen)
{
    DiskRequest* open = request(keep, kDiskOpen, 5);
    queue.post(open, false); // at the end, position 6
    queue.post(request(keep, kDiskRead, 1), false);
    DiskRequest* read = request(keep, kDiskRead, 5);
    queue.post(read, true);
    auto q = order(queue);
    ASSERT_EQ(q.size(), 9u);
    EXPECT_EQ(q[6], open);
    EXPECT_EQ(q[7], read);

    // Another channel's urgent read goes second; a plain one to the end.
    DiskRequest* urgent = request(keep, kDiskRead, 9);
    DiskRequest* plain = request(keep, kDiskRead, 9);
    queue.post(urgent, true);
    queue.post(plain, false);
    q = order(queue);
    EXPECT_EQ(q[1], urgent);
    EXPECT_EQ(q.back(), plain);
}

TEST_F(DiskQueueOrder, ASuspendedQueueKeepsNewRequestsAsideUntilItResumes)
{
    queue.suspend();
    DiskRequest* urgent = request(keep, kDiskRead, 3);
    DiskRequest* plain = request(keep, kDiskOpen, 4);
    queue.post(urgent, true);
    queue.post(plain, false);
    EXPECT_EQ(order(queue).size(), 6u);
    queue.service(); // works off the six queued ones, leaves the side list alone
    queue.resume();
    auto q = order(queue);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0], urgent);
    EXPECT_EQ(q[1], plain);
}

TEST_F(DiskQueueOrder, ASelfLinkedLastRequestHasItsLinkCut)
{
    auto q = order(queue);
    q[5]->next = q[5]; // damage: the last request links to itself
    DiskRequest* last = request(keep, kDiskRead, 4);
    queue.post(last, false);
    q = order(queue);
    ASSERT_EQ(q.size(), 7u);
    EXPECT_EQ(q[6], last);
    EXPECT_EQ(last->next, nullptr);
}

// A pool with files of its own for the service tests.
class DiskQueueService : public ::testing::Test, public ClusterPoolClient {
protected:
    void SetUp() override
    {
        engineErrorFlags().clear();
        engineTakeDiskShortage();
        engineTakeRecordShortage();
        pool.setDiskIo(&io);
        pool.setClient(this);
        ASSERT_TRUE(pool.create(4, 16, 4096));
        ASSERT_TRUE(files.create(&pool, 1));
        std::vector<uint8_t> bytes(10000);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7 + 1);
        content = bytes;
        path = folder / "audio.raw";
        testing::writeFile(path, std::string(bytes.begin(), bytes.end()));
    }
    void TearDown() override
    {
        pool.service();
        files.destroy();
    }

    void channelLoaded(int32_t channel, int32_t end) override { loaded.emplace_back(channel, end); }
    void channelFileFailed(int32_t channel) override { failed.push_back(channel); }
    bool transportRunning() const override { return false; }
    bool channelStarved(int32_t) const override { return false; }
    bool anyChannelStarved() const override { return false; }
    void channelNeedsRefill(int32_t) override {}

    // A buffered cluster of channel 5 set up to read `bytes` at `position`.
    Cluster* readCluster(int64_t position, int32_t bytes)
    {
        Cluster* c = pool.take(true);
        c->channel = 5;
        c->filePos = position;
        c->transferBytes = bytes;
        c->startPos = 1000;
        c->length = bytes / 2;
        c->endPos = c->startPos + c->length;
        return c;
    }

    testing::TempFolder folder;
    std::string path;
    std::vector<uint8_t> content;
    FaultDiskIo io;
    ClusterPool pool;
    DiskFileList files;
    std::vector<std::pair<int32_t, int32_t>> loaded;
    std::vector<int32_t> failed;
};

TEST_F(DiskQueueService, OpenReadAndCloseKeepClusterAndSlotStatesInStep)
{
    DiskFile* file = files.open(path.c_str(), 5, kDiskModeRead, false);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->state, kDiskFileOpening);
    Cluster* c = readCluster(512, 1024);
    pool.postRead(c, file, false);
    EXPECT_EQ(c->state, CLUSTER_INQUEUE);
    pool.service();
    EXPECT_EQ(file->state, kDiskFileOpen);
    EXPECT_NE(file->fileRef, 0);
    EXPECT_EQ(c->state, CLUSTER_LOADED);
    EXPECT_EQ(std::vector<uint8_t>(c->buffer, c->buffer + 1024),
              std::vector<uint8_t>(content.begin() + 512, content.begin() + 1536));
    EXPECT_EQ(loaded, (std::vector<std::pair<int32_t, int32_t>>{{5, 1512}}));

    files.close(file, 5, false);
    EXPECT_EQ(file->state, kDiskFileClosing);
    pool.service();
    EXPECT_EQ(file->state, kDiskFileFree);
    EXPECT_EQ(file->fileRef, 0);
    EXPECT_EQ(io.real.openCount(), 0);
    EXPECT_EQ(pool.status(), 0u);
}

TEST_F(DiskQueueService, AReadPastTheEndOfTheFilePlaysSilenceNotStaleData)
{
    DiskFile* file = files.open(path.c_str(), 5, kDiskModeRead, false);
    Cluster* c = readCluster(9728, 1024); // the file ends 272 bytes in
    std::fill(c->buffer, c->buffer + c->bufferSize, uint8_t(0xAA));
    pool.postRead(c, file, false);
    pool.service();
    EXPECT_EQ(c->state, CLUSTER_LOADED);
    EXPECT_EQ(pool.status(), 0u); // routine, not an error
    EXPECT_EQ(c->buffer[271], content[9999]);
    for (int32_t i = 272; i < 1024; ++i)
        ASSERT_EQ(c->buffer[i], 0) << i;
    files.close(file, 5, false);
}

TEST_F(DiskQueueService, FailedRequestsSetTheirStatusBitAndTheEngineDiskBit)
{
    struct Case {
        const char* what;
        int32_t failReads;
        bool failOpen;
        uint32_t status;
    } cases[] = {{"read", 5 /* EIO */, false, kDiskStatusRead}, {"open", 0, true, kDiskStatusOpen}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        engineErrorFlags().clear();
        pool.takeStatus();
        failed.clear();
        io.failReadsWith = k.failReads;
        io.failOpenOf = k.failOpen ? path : "";
        DiskFile* file = files.open(path.c_str(), 5, kDiskModeRead, false);
        Cluster* c = readCluster(0, 512);
        pool.postRead(c, file, false);
        pool.service();
        EXPECT_EQ(pool.status(), k.status);
        EXPECT_NE(pool.lastError(), 0);
        EXPECT_EQ(engineErrorFlags().peek() & kEngineErrorDiskRequest, kEngineErrorDiskRequest);
        EXPECT_EQ(engineErrorFlags().peek() & kEngineErrorRecordWrite, 0u) << "no take was cut";
        if (k.failOpen) {
            // The channel still names the slot: it stays failed until the channel gives it back.
            EXPECT_EQ(file->state, kDiskFileFailed);
            EXPECT_EQ(failed, std::vector<int32_t>{5});
            file->state = kDiskFileFree;
        } else {
            files.close(file, 5, false);
            pool.service();
        }
        pool.give(c);
    }
    io.failReadsWith = 0;
    io.failOpenOf.clear();
}

TEST_F(DiskQueueService, AReadWhoseClusterWasConsumedIsDroppedWithAShortage)
{
    DiskFile* file = files.open(path.c_str(), 5, kDiskModeRead, false);
    Cluster* first = readCluster(0, 512);
    Cluster* late = readCluster(512, 512);
    Cluster* cancelled = readCluster(1024, 512);
    pool.postRead(first, file, false);
    pool.postRead(late, file, false);
    pool.postRead(cancelled, file, false);
    const int32_t freeBefore = pool.freeBuffered();
    late->markConsumed();
    cancelled->flags |= kClusterCancelled;
    pool.service();
    EXPECT_EQ(io.reads, 1); // only the first touched the disk
    EXPECT_TRUE(engineTakeDiskShortage());
    EXPECT_EQ(late->state, CLUSTER_EMPTY);
    EXPECT_EQ(cancelled->state, CLUSTER_EMPTY);
    EXPECT_EQ(pool.freeBuffered(), freeBefore + 2);
    // A cancelled read alone raises no shortage.
    Cluster* again = readCluster(0, 512);
    pool.postRead(readCluster(0, 512), file, false);
    pool.postRead(again, file, false);
    again->flags |= kClusterCancelled;
    pool.service();
    EXPECT_FALSE(engineTakeDiskShortage());
    files.close(file, 5, false);
}

TEST_F(DiskQueueService, AClusterConsumedWhileQueuedOrReadIsCancelledAndHandedBackByTheDiskThread)
{
    for (bool whileRead : {false, true}) {
        SCOPED_TRACE(whileRead ? "consumed while read" : "consumed while queued");
        loaded.clear();
        io.reads = 0;
        engineTakeDiskShortage();
        DiskFile* file = files.open(path.c_str(), 5, kDiskModeRead, false);
        Cluster* c = readCluster(0, 512);
        const int32_t freeBefore = pool.freeBuffered();
        pool.postRead(c, file, false);
        auto consume = [&](int32_t state) {
            EXPECT_EQ(c->state, state);
            c->markConsumed();
            pool.collect();
            EXPECT_EQ(c->state, state); // still the disk thread's
            EXPECT_TRUE(c->flags & kClusterCancelled);
        };
        if (whileRead)
            io.duringRead = [&] { consume(CLUSTER_READING); };
        else
            consume(CLUSTER_INQUEUE);
        pool.service();
        EXPECT_EQ(io.reads, whileRead ? 1 : 0);
        EXPECT_EQ(c->state, CLUSTER_EMPTY);
        EXPECT_EQ(pool.freeBuffered(), freeBefore + 1);
        EXPECT_TRUE(loaded.empty()); // never reported as loaded
        EXPECT_EQ(engineTakeDiskShortage(), !whileRead); // a dropped read came too late
        pool.collect();
        EXPECT_EQ(pool.freeBuffered(), freeBefore + 1);
        files.close(file, 5, false);
        pool.service();
    }
}

TEST_F(DiskQueueService, CancellingAChannelWhileItsOpenExecutesKeepsTheFirstFollowingClose)
{
    DiskFile* first = files.open(path.c_str(), 5, kDiskModeRead, false);
    Cluster* read = readCluster(0, 512);
    pool.postRead(read, first, false);
    files.close(first, 5, false);
    DiskFile* second = files.open(path.c_str(), 5, kDiskModeRead, false);
    files.close(second, 5, false);
    DiskFile* other = files.open(path.c_str(), 6, kDiskModeRead, false);
    files.close(other, 6, false);
    std::vector<DiskRequest*> during;
    io.duringOpen = [&] {
        pool.DiskQueue::cancelChannel(5);
        during = order(pool);
    };
    pool.service();
    // Head (the executing open), its close, and channel 6's open and close stay; the read,
    // the second open and its close (its slot freed) go.
    ASSERT_EQ(during.size(), 4u);
    EXPECT_EQ(during[0], first->openRequest);
    EXPECT_EQ(during[1], first->closeRequest);
    EXPECT_EQ(during[2], other->openRequest);
    EXPECT_EQ(during[3], other->closeRequest);
    EXPECT_EQ(read->state, CLUSTER_EMPTY);
    EXPECT_EQ(second->state, kDiskFileFree);
    EXPECT_EQ(first->state, kDiskFileFree); // opened, then closed by the kept close
    EXPECT_EQ(io.real.openCount(), 0);
}

// A cancel that lands after the disk thread took the head but before the transfer starts
// (here from the request's own start callback) must see the head as executing: unlinking it
// there cut the queue after it, and the other channel's close was lost with its slot.
TEST_F(DiskQueueService, ACancelAsTheHeadStartsKeepsTheHeadAndEveryRequestBehindIt)
{
    struct CancelOnStart : DiskRequest {
        void onStart() override
        {
            sawBusy = busy;
            queue->cancelChannel(channel);
        }
        int32_t sawBusy = -1;
    } open;
    const std::string missing = path + ".missing";
    open.setOpen(missing.c_str(), kDiskModeRead);
    open.channel = 5;
    pool.post(&open, false);
    DiskFile* other = files.open(path.c_str(), 6, kDiskModeRead, false);
    files.close(other, 6, false);
    pool.service();
    EXPECT_EQ(open.sawBusy, 1) << "the head is executing from the moment the disk thread takes it";
    EXPECT_EQ(other->state, kDiskFileFree) << "channel 6's open and close ran";
    EXPECT_EQ(failed, std::vector<int32_t>{5}) << "the head ran: its open failed";
    EXPECT_EQ(io.real.openCount(), 0);
    engineErrorFlags().clear();
}

TEST_F(DiskQueueService, CancellingAnExecutingReadMarksItsClusterAndItGoesBack)
{
    DiskFile* file = files.open(path.c_str(), 5, kDiskModeRead, false);
    pool.service();
    Cluster* c = readCluster(0, 512);
    pool.postRead(c, file, false);
    // The request is busy only inside the pass: removing it then answers 2.
    io.duringOpen = nullptr;
    EXPECT_EQ(pool.remove(c->request), 1);
    pool.postRead(c, file, false);
    c->request->busy = 1; // as while the disk thread executes it
    EXPECT_EQ(pool.remove(c->request), 2);
    EXPECT_TRUE(c->flags & kClusterCancelled);
    c->request->busy = 0;
    pool.service();
    EXPECT_EQ(c->state, CLUSTER_EMPTY); // the flagged read was given back on completion
    files.close(file, 5, false);
}

// A recorded buffer the system refuses (a full disk) marks the take as cut short, besides the
// disk bits; the buffer goes back to the record reserve.
TEST_F(DiskQueueService, AFailedWriteRaisesTheRecordWriteBit)
{
    DiskFile* file = files.open(path.c_str(), -1, kDiskModeWrite, false);
    pool.service();
    Cluster* c = pool.takeForRecording();
    ASSERT_NE(c, nullptr);
    c->channel = -1;
    for (const int32_t error : {0, 28 /* ENOSPC */}) {
        SCOPED_TRACE(error);
        engineErrorFlags().clear();
        pool.takeStatus();
        io.failWritesWith = error;
        c->filePos = 0;
        c->transferBytes = 512;
        pool.postWrite(c, file);
        pool.service();
        const uint32_t flags = engineErrorFlags().peek();
        EXPECT_EQ((flags & kEngineErrorRecordWrite) != 0, error != 0);
        EXPECT_EQ((flags & kEngineErrorDiskRequest) != 0, error != 0);
        EXPECT_EQ(pool.status(), error != 0 ? uint32_t(kDiskStatusWrite) : 0u);
        EXPECT_EQ(c->state, CLUSTER_RECORD);
        c->state = CLUSTER_RECORDING;
    }
    io.failWritesWith = 0;
    files.close(file, -1, false);
}

// A failed write marks its record channel (a recorder's cluster carries -(channel + 1)),
// channels 0 to 63; a write that went through and a channel past them mark none.
TEST_F(DiskQueueService, AFailedWriteMarksItsRecordChannelUntilCleared)
{
    DiskFile* file = files.open(path.c_str(), -1, kDiskModeWrite, false);
    pool.service();
    Cluster* c = pool.takeForRecording();
    ASSERT_NE(c, nullptr);
    const struct {
        int32_t clusterChannel, error;
        uint64_t marked;
    } cases[] = {
        {-1, 0, 0},                         // channel 0, written
        {-1, 28, 1},                        // channel 0, a full disk
        {-63, 28, uint64_t(1) << 62},       // one below the last channel
        {-64, 28, uint64_t(1) << 63},       // the last channel
        {-65, 28, 0},                       // one past it
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.clusterChannel);
        c->channel = k.clusterChannel;
        io.failWritesWith = k.error;
        c->filePos = 0;
        c->transferBytes = 512;
        pool.postWrite(c, file);
        pool.service();
        EXPECT_EQ(pool.failedRecordWrites(), k.marked);
        c->state = CLUSTER_RECORDING;
        const int32_t channel = -k.clusterChannel - 1;
        pool.clearFailedRecordWrite(channel + 1);
        EXPECT_EQ(pool.failedRecordWrites(), k.marked) << "another channel's clear keeps the mark";
        pool.clearFailedRecordWrite(channel);
        EXPECT_EQ(pool.failedRecordWrites(), 0u);
    }
    io.failWritesWith = 0;
    engineErrorFlags().clear();
    pool.takeStatus();
    files.close(file, -1, false);
}

TEST_F(DiskQueueService, AWritePastTheFileLimitIsRefused)
{
    DiskFile* file = files.open(path.c_str(), -1, kDiskModeWrite, false);
    pool.service();
    Cluster* c = pool.takeForRecording();
    ASSERT_NE(c, nullptr);
    c->channel = -1;
    // The same rule at a size the test can write: reaching the limit is allowed, passing
    // it by one byte is not.
    pool.setFileLimit(20000);
    const struct {
        int64_t position;
        bool written;
    } cases[] = {{20000 - 512, true}, {20000 - 511, false}};
    for (const auto& k : cases) {
        engineErrorFlags().clear();
        const int32_t writesBefore = io.writes;
        c->filePos = k.position;
        c->transferBytes = 512;
        pool.postWrite(c, file);
        EXPECT_EQ(c->state, CLUSTER_RECORDINQUEUE);
        pool.service();
        EXPECT_EQ(io.writes - writesBefore, k.written ? 1 : 0);
        EXPECT_EQ((engineErrorFlags().peek() & kEngineErrorRecordingLimit) != 0, !k.written);
        EXPECT_EQ(engineTakeRecordShortage(), !k.written);
        EXPECT_EQ(c->state, CLUSTER_RECORD); // back to the record reserve
        c->state = CLUSTER_RECORDING;
    }
    EXPECT_EQ(DiskQueue().fileLimit(), 0x7fffffff);
    files.close(file, -1, false);
}

using namespace std::chrono_literals;

// A disk request held inside the disk backend until the test lets it go.
struct Gate {
    void hold()
    {
        std::unique_lock<std::mutex> guard(lock);
        entered = true;
        changed.notify_all();
        changed.wait(guard, [&] { return open; });
    }
    bool awaitEntered()
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, 10s, [&] { return entered; });
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            open = true;
        }
        changed.notify_all();
    }

    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
};

// A disk thread of the test's own: it serves the queue each time the queue wakes it.
class WokenDiskThread {
public:
    explicit WokenDiskThread(DiskQueue& queue) : queue_(queue)
    {
        queue_.setWakeHandler(&WokenDiskThread::wake, this);
        thread_ = std::thread([this] { run(); });
    }
    ~WokenDiskThread()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
        queue_.setWakeHandler(nullptr, nullptr);
    }

private:
    static void wake(void* self)
    {
        auto* t = static_cast<WokenDiskThread*>(self);
        {
            std::lock_guard<std::mutex> guard(t->lock_);
            t->woken_ = true;
        }
        t->changed_.notify_all();
    }
    void run()
    {
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            changed_.wait(guard, [&] { return woken_ || quit_; });
            if (quit_)
                return;
            woken_ = false;
            guard.unlock();
            queue_.service();
            guard.lock();
        }
    }

    DiskQueue& queue_;
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool woken_ = false;
    bool quit_ = false;
};

// Every look at the clock finds a second more, so a wait with a time bound would give up at once.
int64_t racingSeconds()
{
    static std::atomic<int64_t> now{1000};
    return now.fetch_add(1, std::memory_order_relaxed);
}

struct RacingClock {
    RacingClock() { setEngineSecondsClock(&racingSeconds); }
    ~RacingClock() { setEngineSecondsClock(nullptr); }
};

// The waiter has had ample time to give up: it must still wait while the request is held.
constexpr auto kGiveUpTime = 300ms;
constexpr auto kWatchdog = 10s;

// Each wait ends only once the disk thread has completed what it waits for, however long
// the request takes, a failed one included: a read, a close and a failing write held in the
// backend while the waiter waits.
TEST_F(DiskQueueService, EachWaitEndsOnlyWhenTheDiskThreadHasCompletedItsRequests)
{
    enum Kind { read, close, write };
    for (const Kind kind : {read, close, write}) {
        SCOPED_TRACE(kind);
        RacingClock clock;
        Gate gate;
        DiskFile* file = nullptr;
        Cluster* c = nullptr;
        std::future<bool> waited;
        {
            WokenDiskThread disk(pool);
            file = files.open(path.c_str(), kind == write ? -1 : 5, kind == write ? kDiskModeWrite : kDiskModeRead,
                              false);
            ASSERT_NE(file, nullptr);
            ASSERT_TRUE(pool.waitEmpty());
            switch (kind) {
            case read:
                io.duringRead = [&] { gate.hold(); };
                c = readCluster(512, 1024);
                pool.postRead(c, file, false);
                ASSERT_TRUE(gate.awaitEntered());
                waited = std::async(std::launch::async, [&] { return pool.waitEmpty(); });
                break;
            case close:
                io.duringClose = [&] { gate.hold(); };
                files.close(file, 5, false);
                ASSERT_TRUE(gate.awaitEntered());
                waited = std::async(std::launch::async, [&] { return pool.waitClose(file); });
                break;
            case write:
                io.duringWrite = [&] { gate.hold(); };
                io.failWritesWith = 28; // ENOSPC
                c = pool.takeForRecording();
                ASSERT_NE(c, nullptr);
                c->channel = -1;
                c->filePos = 0;
                c->transferBytes = 512;
                pool.postWrite(c, file);
                ASSERT_TRUE(gate.awaitEntered());
                waited = std::async(std::launch::async, [&] { return pool.waitWrites(-1); });
                break;
            }
            EXPECT_EQ(waited.wait_for(kGiveUpTime), std::future_status::timeout);
            gate.release();
            ASSERT_EQ(waited.wait_for(kWatchdog), std::future_status::ready);
            EXPECT_TRUE(waited.get());
            switch (kind) {
            case read:
                EXPECT_EQ(c->state, CLUSTER_LOADED);
                EXPECT_EQ(std::vector<uint8_t>(c->buffer, c->buffer + 1024),
                          std::vector<uint8_t>(content.begin() + 512, content.begin() + 1536));
                break;
            case close:
                EXPECT_EQ(file->state, kDiskFileFree);
                EXPECT_EQ(file->fileRef, 0);
                break;
            case write:
                // Its failure is known by the time the wait ends.
                EXPECT_EQ(pool.failedRecordWrites(), 1u);
                EXPECT_EQ(c->state, CLUSTER_RECORD);
                break;
            }
        }
        io.failWritesWith = 0;
        if (kind != close)
            files.close(file, kind == write ? -1 : 5, false);
        pool.service();
        pool.clearFailedRecordWrite(0);
    }
}

// Tearing the pool down while the disk thread fills a cluster waits for the read: the
// buffer it writes into is freed only after it.
TEST_F(DiskQueueService, TearingThePoolDownWaitsForTheReadThatFillsAnyOfItsClusters)
{
    RacingClock clock;
    Gate gate;
    std::future<void> destroyed;
    {
        WokenDiskThread disk(pool);
        DiskFile* file = files.open(path.c_str(), 5, kDiskModeRead, false);
        ASSERT_TRUE(pool.waitEmpty());
        io.duringRead = [&] { gate.hold(); };
        pool.postRead(readCluster(0, 4096), file, false);
        pool.postRead(readCluster(4096, 4096), file, false);
        ASSERT_TRUE(gate.awaitEntered());
        files.close(file, 5, false);
        destroyed = std::async(std::launch::async, [&] { pool.destroy(); });
        EXPECT_EQ(destroyed.wait_for(kGiveUpTime), std::future_status::timeout);
        gate.release();
        ASSERT_EQ(destroyed.wait_for(kWatchdog), std::future_status::ready);
    }
    EXPECT_TRUE(pool.idle());
    EXPECT_EQ(io.reads, 2);
    EXPECT_EQ(io.closes, 1);
}

// Without a disk thread the waiter works the queue off itself; what a suspended queue keeps
// aside nobody serves, which the wait answers at once, until the queue resumes and a disk
// thread asleep on the empty queue is woken for it.
TEST_F(DiskQueueService, WaitsServeTheQueueWithoutADiskThreadAndAnswerWhatASuspensionKeepsAside)
{
    DiskFile* file = files.open(path.c_str(), 5, kDiskModeRead, false);
    Cluster* c = readCluster(0, 512);
    pool.postRead(c, file, false);
    EXPECT_TRUE(pool.waitEmpty());
    EXPECT_EQ(c->state, CLUSTER_LOADED);

    for (const bool withThread : {false, true}) {
        SCOPED_TRACE(withThread ? "with a disk thread" : "without one");
        std::unique_ptr<WokenDiskThread> disk;
        if (withThread)
            disk = std::make_unique<WokenDiskThread>(pool);
        pool.suspend();
        Cluster* aside = readCluster(512, 512);
        pool.postRead(aside, file, false);
        EXPECT_FALSE(pool.waitEmpty());
        EXPECT_EQ(aside->state, CLUSTER_INQUEUE);
        pool.resume();
        EXPECT_TRUE(pool.waitEmpty());
        EXPECT_EQ(aside->state, CLUSTER_LOADED);
    }
    files.close(file, 5, false);
    EXPECT_TRUE(pool.waitClose(file));
    EXPECT_EQ(file->state, kDiskFileFree);

    // A teardown of a suspended pool takes what it kept aside out before the clusters go,
    // so that a later pass never reaches a freed cluster.
    pool.suspend();
    pool.postRead(readCluster(0, 512), file, false);
    pool.destroy();
    EXPECT_TRUE(pool.idle());
    pool.resume();
    pool.service();
    EXPECT_TRUE(pool.idle());
}

// With wakes deferred a post wakes nobody; a wait wakes the disk thread, which serves what
// was posted, and turning the deferral off wakes it for what still waits (and only then).
TEST_F(DiskQueueService, DeferredWakesComeWithTheNextWaitOrTheEndOfTheDeferral)
{
    struct Counted {
        static void wake(void* self) { ++static_cast<Counted*>(self)->wakes; }
        int32_t wakes = 0;
    } counted;
    pool.setWakeHandler(&Counted::wake, &counted);
    DiskFile* file = files.open(path.c_str(), 5, kDiskModeRead, false); // wakes: the queue was empty
    ASSERT_NE(file, nullptr);
    const int32_t afterOpen = counted.wakes;
    EXPECT_EQ(afterOpen, 1);
    pool.service();

    pool.deferWakes(true);
    Cluster* first = readCluster(0, 512);
    Cluster* second = readCluster(512, 512);
    pool.postRead(first, file, false);
    pool.postRead(second, file, false);
    EXPECT_EQ(counted.wakes, afterOpen); // posted to an empty queue, and nobody woken
    pool.deferWakes(false);
    EXPECT_EQ(counted.wakes, afterOpen + 1); // what waits is served now
    pool.service();
    EXPECT_EQ(first->state, CLUSTER_LOADED);
    EXPECT_EQ(second->state, CLUSTER_LOADED);
    pool.deferWakes(true);
    pool.deferWakes(false);
    EXPECT_EQ(counted.wakes, afterOpen + 1); // nothing waited: nobody is woken
    pool.setWakeHandler(nullptr, nullptr);

    // A wait with a real disk thread: the posts woke nobody, the wait does.
    {
        WokenDiskThread disk(pool);
        pool.deferWakes(true);
        Cluster* third = readCluster(1024, 512);
        pool.postRead(third, file, false);
        EXPECT_TRUE(pool.waitEmpty());
        EXPECT_EQ(third->state, CLUSTER_LOADED);
        pool.deferWakes(false);
    }
    files.close(file, 5, false);
    EXPECT_TRUE(pool.waitClose(file));
}

// Lowest first, a take hands out the free cluster nearest the list's start, so a cluster
// given back is the next one taken; without it the takes go round the list.
TEST_F(DiskQueueService, LowestFirstTakesReuseTheClusterGivenBack)
{
    Cluster* a = pool.take(true);
    Cluster* b = pool.take(true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    pool.give(a);
    Cluster* next = pool.take(true);
    EXPECT_NE(next, a); // round the list: the one after b
    pool.give(next);
    pool.setLowestFirst(true);
    Cluster* lowest = pool.take(true);
    EXPECT_EQ(lowest, a);
    pool.give(lowest);
    EXPECT_EQ(pool.take(true), a);
    pool.setLowestFirst(false);
}

TEST(DiskFileList, HoldsSixteenSlotsAChannelBetweenSixteenAnd1024)
{
    DiskQueue queue;
    struct Case {
        int32_t channels;
        int32_t slots;
    } cases[] = {{0, 16}, {1, 16}, {2, 32}, {63, 1008}, {64, 1024}, {65, 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        DiskFileList list;
        ASSERT_TRUE(list.create(&queue, c.channels));
        EXPECT_EQ(list.slots(), c.slots);
    }
    DiskFileList list;
    ASSERT_TRUE(list.create(&queue, 62));
    EXPECT_TRUE(list.grow(0));
    EXPECT_EQ(list.slots(), 992);
    EXPECT_TRUE(list.grow(3));
    EXPECT_EQ(list.slots(), 1024);
    list.shrink(100);
    EXPECT_EQ(list.slots(), 16);
    list.shrink(1);
    EXPECT_EQ(list.slots(), 16);
}

TEST(DiskFileList, PathsAreKeptWholeUpToTheLimitAndLongerOnesRefused)
{
    DiskQueue queue;
    DiskFileList list;
    ASSERT_TRUE(list.create(&queue, 1));
    for (int32_t length : {4094, 4095, 4096}) {
        SCOPED_TRACE(length);
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        const std::string path = "/" + std::string(size_t(length - 1), 'a');
#pragma GCC diagnostic pop
        DiskFile* file = list.open(path.c_str(), 0, kDiskModeRead, false);
        if (length < DiskIo::kMaxPath) {
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(std::string(file->spec), path);
            queue.remove(file->openRequest);
            file->state = kDiskFileFree;
        } else {
            EXPECT_EQ(file, nullptr);
        }
    }
    // All slots taken: none left.
    for (int32_t i = 0; i < 16; ++i)
        ASSERT_NE(list.open("/x", 0, kDiskModeRead, false), nullptr);
    EXPECT_EQ(list.open("/x", 0, kDiskModeRead, false), nullptr);
    DiskRequest* out[32];
    for (int32_t i = queue.snapshot(out, 32) - 1; i >= 0; --i)
        queue.remove(out[i]);
}

}} // namespace
} // namespace lumetra
