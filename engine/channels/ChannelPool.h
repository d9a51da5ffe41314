#pragma once
// The engine's pool of up to 502 disk-streamed playback channels and 256 bus strips, with
// the transport state the channels share: play and cue positions, the channel bit sets,
// the table of current clusters that the strips read, the cluster cache with its disk
// queue and file slots, growing and shrinking the channel count, locate, start, stop,
// recording, and the housekeeping step that keeps the disk prefetch ahead of playback.
//
// Threads: the application threads, the housekeeping thread and the audio thread share
// the pool. State-changing operations take a hold (a nesting count) and wait for a step
// already under way; housekeeping works only when it holds alone; the audio thread reads
// state and positions, which are atomics.
// Channels and bus strips come and go only inside beginChange/endChange, which stop all
// channels and switch the bus engine off.

#include "engine/channels/ChannelServices.h"
#include "engine/channels/PlaybackChannel.h"
#include "engine/bsio/BsioEngineLinks.h"
#include "engine/mixing/ChannelStrip.h"
#include "engine/runtime/EngineBitSet.h"
#include "engine/streaming/ClusterPool.h"
#include "engine/streaming/DiskFile.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace lumetra {

class BusChannels;
class EventRecordPool;

enum PoolState : int32_t {
    kPoolIdle = 0,
    kPoolStopping = 1,
    kPoolRunning = 2,
    kPoolStarting = 3,
    kPoolCued = 4,
    kPoolLocating = 5,
    kPoolHousekeeping = 6,
};

class ChannelPool : public ClusterPoolClient, public BsioChannelPool, public StripOwner {
public:
    static constexpr int32_t kMaxChannels = 502;
    static constexpr int32_t kMaxBusStrips = 256;
    static constexpr int32_t kFirstBusStrip = ChannelStrip::kFirstBusStrip;
    static constexpr int32_t kDefaultPreload = 98304;

    struct Setup {
        int32_t channels = 0;
        int32_t buffers = 0;
        int32_t bufferSize = 0;
        double sampleRate = 44100.0;
        int32_t blockSize = 512;
        int32_t outputLatency = 0;
        // The bus engine: with it every channel gets its channel strip, and bus strips
        // can be made.
        BusChannels* bus = nullptr;
    };

    ChannelPool();
    ~ChannelPool() override;
    ChannelPool(const ChannelPool&) = delete;
    ChannelPool& operator=(const ChannelPool&) = delete;

    // Builds the channels in order: disk queue and cache, event records, channels. Stops at
    // the first failure, keeping what was made (the error word and the out-of-memory flag
    // tell); answers whether all were made.
    bool create(const Setup& setup);
    void destroy();

    // ---- wiring ----
    // Replaces the strips' renderer (tests); by default the channels' own strips serve.
    void setStrip(PlaybackStrip* strip);
    void setRecorder(ChannelRecorder* recorder) { recorder_ = recorder; }
    void setInputMonitor(ChannelInputMonitor* monitor) { inputMonitor_ = monitor; }
    void setAutomation(AutomationSink* automation) { automation_ = automation; }
    void setEngine(PoolEngine* engine) { engine_ = engine; }
    void setFeeder(ChannelFeeder feeder);
    // Appends to a channel's event list from a thread other than the audio thread (which
    // never reads the lists): a housekeeping step under way, which takes ended events off
    // them, finishes first. False: no such channel.
    bool queuePlayRequest(int32_t channel, const PlayRequest& request);

    // ---- channel count and bus strips ----
    bool addChannels(int32_t count);
    void removeChannels(int32_t count);
    bool addBusStrip(int32_t index);
    bool removeBusStrip(int32_t index);
    ChannelBuffer* busStripBus(int32_t index) const;
    int32_t busStripBusIndex(int32_t index) const;
    void linkBusStripPair(int32_t index, bool flag);
    void resetBusStripBus(int32_t index);
    void dropBusRoutes(int32_t busIndex);
    // Whether routing bus strip `strip` into the bus-engine channel `destination` would make it
    // feed itself, straight or through other bus strips' outputs and sends.
    bool busStripRouteLoops(int32_t strip, int32_t destination) const;
    // Every channel strip and bus strip rebuilds its send list (a bus level changed).
    void buildSendLists();
    ChannelStrip* busStrip(int32_t index) const
    {
        return index >= 0 && index < busStripCount_ ? busStrips_[index] : nullptr;
    }
    int32_t busStripCount() const { return busStripCount_; }

    // ---- transport ----
    bool locate(int32_t position, const EngineBitSet& set);
    bool start(int32_t* outPosition, const EngineBitSet& set, double hostTime);
    bool startNow(int32_t* outPosition, const EngineBitSet& set);
    bool stop(const EngineBitSet& set, bool force);
    void stopAll(bool force);
    bool stopChannel(int32_t index);
    void recue();
    void refillChannel(int32_t index);
    bool armChannels(bool flag, const EngineBitSet& set);
    // The caller's set becomes the recording set.
    void setRecording(bool flag, EngineBitSet& set, int32_t* outPosition);
    // One housekeeping step; `limit` 0 takes the default horizon. None while a hold or
    // a block is under way.
    void housekeeping(int32_t limit = 0);
    // The step of whoever paused housekeeping (an offline render): the pause's own hold
    // lets it through. Without a pause, the plain step.
    void pausedHousekeeping(int32_t limit = 0);
    void updateLatency(bool force, bool noRecue);
    void setPreroll(bool flag);
    // Each channel plays its strip's insert latency ahead, so what its inserts delay comes
    // out on time; a change re-cues a running pool.
    void setDelayCompensation(bool flag);
    int32_t configureDiskQueue(int32_t bufferCount, int32_t bufferSize);
    void rateChanged();
    void refreshAll();
    void resetChannels();
    // Spins until the position moves away from `position` (0: the current one), at most
    // two seconds.
    void waitPositionChange(int32_t position);

    // ---- holds ----
    // Answers the count after raising.
    // Sequentially consistent: a step's mark and hold, and a transport operation's hold and
    // look at the mark, are each in one order.
    int32_t hold() { return holdCount_.fetch_add(1, std::memory_order_seq_cst) + 1; }
    // A hold for changing channels from another thread, for as long as it lives: a
    // housekeeping step already under way (which the hold does not stop) finishes first,
    // and another thread's hold of this kind is waited for, so that two of them never change
    // the channels at once. Locate, start, stop and a change of the channel count hold so
    // too. Inside a step the step's own hold covers the change. Never taken on the audio
    // thread, nor on the disk thread, which may not wait for a holder (a holder waits for
    // the disk): it only tries (channelFileFailed). The outermost hold stops the channels
    // whose files failed meanwhile, when it begins and before it ends.
    class OutOfStepHold {
    public:
        explicit OutOfStepHold(ChannelPool& pool);
        ~OutOfStepHold();
        OutOfStepHold(const OutOfStepHold&) = delete;
        OutOfStepHold& operator=(const OutOfStepHold&) = delete;

    private:
        ChannelPool& pool_;
        bool excludes_;
    };
    [[nodiscard]] OutOfStepHold holdOutOfStep() { return OutOfStepHold(*this); }
    // Whether the calling thread is inside a housekeeping step (a feeder asked from there
    // must not wait for a lock).
    static bool inHousekeepingStep();
    void release();
    int32_t holdCount() const { return holdCount_.load(std::memory_order_acquire); }
    // Whether the channels may change what both sides reach (a late start's trim): inside
    // processChannels, whether the block's own hold was the only one; outside a block (a
    // test driving a channel), whether nobody holds the pool.
    bool blockHoldsAlone() const
    {
        return blockHold_.load(std::memory_order_relaxed) ? blockAlone_.load(std::memory_order_relaxed) != 0
                                                          : holdCount() == 0;
    }
    // Waits until no block is under way (at once on the block's own thread): a channel that
    // gives its chain back waits for the block that may still read it.
    void awaitBlockDone() const;
    void pauseHousekeeping();
    void resumeHousekeeping();
    bool housekeepingPaused() const { return housekeepingPaused_.load(std::memory_order_acquire); }
    void beginChange();
    void endChange();

    // ---- the audio thread's block work ----
    // Before anything of the block writes into them: the bus strips' inputs written in the
    // last block start this one silent (channels and sends add into them).
    void clearBusStripInputs();
    // Whether a gain, send or EQ ramp (or a stopped channel's fade) is due in the block ahead
    // for a channel or for bus strips first..last (their newest setups taken). An export
    // splits no such block: a
    // ramp spans one mix call, so the two halves of a split block would each ramp, and the
    // mix must equal the one-processor render bit for bit. Playback splits it: a gain
    // ramp's running sum stops a few units short of its target, so a strip whose fader
    // moved ramps on every block until it stops, and the split would never run again.
    bool channelsRamp();
    bool busStripsRamp(int32_t first, int32_t last);
    void processChannels(int32_t frames);
    void mixBusStrips(int32_t frames);
    void skipSamples(int32_t frames, int32_t firstChannel = 0);
    void delaySamples(int32_t frames);
    // Channels from `first` on only advance their streams (an aborted block).
    void skipChannelsFrom(int32_t frames, int32_t first) { skipChannels(frames, first); }
    // Moves the play position on by a block (the bus engine, once per block).
    void advancePosition(int32_t frames) { position_.fetch_add(frames, std::memory_order_relaxed); }
    void advanceRenderPosition(int32_t frames) { renderPosition_.fetch_add(frames, std::memory_order_relaxed); }

    // ---- state ----
    PlaybackChannel* channel(int32_t i) const { return i >= 0 && i < count_ ? channels_[i] : nullptr; }
    int32_t channelCount() const { return count_; }
    Cluster* current(int32_t i) const { return current_[i].load(std::memory_order_acquire); }
    void setCurrent(int32_t i, Cluster* cluster) { current_[i].store(cluster, std::memory_order_release); }
    ClusterPool& clusters() { return clusters_; }
    DiskFileList& files() { return files_; }
    EventRecordPool* records() const { return records_; }
    PlaybackStrip& strip() const { return *strip_; }
    ChannelRecorder* recorder() const { return recorder_; }
    ChannelInputMonitor* inputMonitor() const { return inputMonitor_; }

    int32_t state() const { return state_.load(std::memory_order_acquire); }
    // Sequentially consistent: a stop reads the driver's in-block flags right after it.
    void setState(int32_t state) { state_.store(state, std::memory_order_seq_cst); }
    // Running, or housekeeping over a running state.
    bool isRunning() const;
    // Running, and the start aligned to its time by a block: what the channels and the
    // recorder play and record by (a block that began before the start sees it pending).
    bool runsAligned() const { return isRunning() && !(engine_ && engine_->startPending()); }
    // The position advances (a start was aligned, or ran without alignment).
    bool advancing() const { return running_.load(std::memory_order_acquire) != 0; }
    void setAdvancing(bool on) { running_.store(on ? 1 : 0, std::memory_order_release); }
    int32_t playPosition() const;
    int32_t rawPosition() const { return position_.load(std::memory_order_relaxed); }
    void setPosition(int32_t position) { position_.store(position, std::memory_order_relaxed); }
    int32_t renderPosition() const;
    void setRenderPosition(int32_t p) { renderPosition_.store(p, std::memory_order_relaxed); }
    int32_t publishedPosition() const { return published_.load(std::memory_order_acquire); }
    void publishPosition() { published_.store(rawPosition(), std::memory_order_release); }
    int32_t cuePosition() const { return cuePosition_.load(std::memory_order_acquire); }
    double sampleRate() const { return sampleRate_; }
    int32_t blockSize() const { return blockSize_; }
    int32_t outputLatency() const { return outputLatency_; }
    int32_t maximumLatency() const { return maximumLatency_; }
    bool preroll() const { return preroll_ != 0; }

    EngineBitSet allocatedSet;
    EngineBitSet recordingSet;
    EngineBitSet activeSet;
    EngineBitSet serviceSet;
    int32_t preload = kDefaultPreload;
    std::atomic<int32_t> subBlockIndex{0};
    std::atomic<uint8_t> latencyCompensation{0};
    std::atomic<uint8_t> offlineRender{0};
    std::atomic<uint8_t> directMonitoring{0};
    std::atomic<uint8_t> twoProcessor{0};
    std::atomic<uint8_t> abort{0};
    std::atomic<uint8_t> changing{0};
    // No disk thread serves the queue: a stop works off what it posted itself.
    std::atomic<bool> synchronousDisk{true};

    // ClusterPoolClient
    void channelLoaded(int32_t channel, int32_t end) override;
    // The disk thread's report that the channel's file did not open (its slot left failed):
    // the channel stops and gives the slot back at once when nobody holds the channels, else
    // the holder does it as it lets go, or the next housekeeping step. Never waits.
    void channelFileFailed(int32_t channel) override;
    // Channels whose file failed and that have not stopped for it yet (tests).
    bool fileFailuresPending() const;
    bool transportRunning() const override { return isRunning(); }
    bool channelStarved(int32_t channel) const override;
    bool anyChannelStarved() const override;
    void channelNeedsRefill(int32_t channel) override;

    // BsioChannelPool
    bool running() const override { return isRunning(); }
    double position() const override { return double(playPosition()); }
    // Cued and waiting for its start, the pool is heard from the cue position.
    double heardPosition() const override
    {
        return state() == kPoolCued ? double(cuePosition()) : double(playPosition());
    }
    void stopAllChannels() override { stopAll(true); }
    void sampleRateChanged(double rate) override;
    int32_t monitorState(int32_t channel) const override;
    void channelLevels(int32_t channel, float* left, float* right) const override;
    bool firstOfLinkedPair(int32_t channel) const override;
    int32_t outputIndex(int32_t channel) const override;
    void rearmRecording(int32_t channel) override;

    // StripOwner
    ChannelStrip* stripAt(int32_t index) override;
    std::atomic<Cluster*>* segmentCursor(int32_t index) override;
    void monitorGainsChanged(int32_t strip, int32_t outputL, int32_t outputR, float left, float right) override;
    void updateLatency(bool changed) override { updateLatency(changed, false); }

private:
    class OwnStrips;

    PlaybackChannel* createChannel(int32_t index);
    // Channels count_ .. count_ + k - 1; false (and none of them kept) on a failure.
    bool appendChannels(int32_t k);
    void destroyChannel(int32_t index);
    void setAllocatedBits();
    class StepMark;
    // The housekeeping step itself, for a caller that holds the pool.
    void step(int32_t limit);
    // Waits until no other thread is inside a housekeeping step.
    void awaitStep() const;
    // The out-of-step exclusion's own lock and count (also beginChange/endChange's).
    void lockOutOfStep();
    void unlockOutOfStep();
    // Stops each channel whose file failed and gives its failed slot back; for whoever holds
    // the channels alone (the outermost out-of-step holder, a step).
    void stopFailedChannels();
    void scheduleRound(int32_t limit, bool running);
    void skipChannels(int32_t frames, int32_t firstChannel);
    template <class F>
    void forEachStrip(F f);
    void renumberBusStrips(int32_t from);

    PlaybackChannel* channels_[kMaxChannels] = {};
    ChannelStrip* busStrips_[kMaxBusStrips] = {};
    std::atomic<int32_t> state_{kPoolIdle};
    std::atomic<int32_t> position_{0};
    std::atomic<int32_t> running_{0};
    std::atomic<int32_t> cuePosition_{0};
    std::atomic<Cluster*> current_[kMaxChannels] = {};
    ClusterPool clusters_;
    DiskFileList files_;
    EventRecordPool* records_ = nullptr;
    ChannelFeeder feeder_ = nullptr;
    std::atomic<int32_t> holdCount_{0};
    // Out-of-step holders wait for one another; a holder may hold again (a change it makes
    // re-cues the pool).
    std::recursive_mutex outOfStep_;
    int32_t outOfStepDepth_ = 0; // levels the owner of outOfStep_ holds
    // Channels whose file failed to open, set by the disk thread and taken by a holder.
    static constexpr int32_t kFailedWords = (kMaxChannels + 63) / 64;
    std::atomic<uint64_t> failedFiles_[kFailedWords] = {};
    std::atomic<int32_t> stepping_{0}; // housekeeping steps under way or trying to start
    // Set by the rendering thread around its channel work, read by the split's worker
    // after the hand-off (which orders them).
    std::atomic<uint8_t> blockHold_{0};
    std::atomic<uint8_t> blockAlone_{0};
    std::atomic<int32_t> savedState_{kPoolIdle};
    int32_t count_ = 0;
    int32_t busStripCount_ = 0;
    int32_t maximumLatency_ = 0;
    std::atomic<int32_t> renderPosition_{0};
    std::atomic<int32_t> published_{0};
    int32_t diskBuffers_ = 0;
    int32_t diskBufferSize_ = 0;
    bool diskCreated_ = false;
    uint8_t savedBusEngineOn_ = 0;
    uint8_t preroll_ = 0;
    std::atomic<bool> housekeepingPaused_{false};

    OwnStrips* ownStrips_ = nullptr;
    PlaybackStrip* strip_ = nullptr;
    ChannelRecorder* recorder_ = nullptr;
    ChannelInputMonitor* inputMonitor_ = nullptr;
    AutomationSink* automation_ = nullptr;
    PoolEngine* engine_ = nullptr;
    BusChannels* bus_ = nullptr;
    double sampleRate_ = 44100.0;
    int32_t blockSize_ = 512;
    int32_t outputLatency_ = 0;
};

// The process-wide pool (null while the engine is not built).
ChannelPool* channelPool();
void setChannelPool(ChannelPool* pool);

} // namespace lumetra
