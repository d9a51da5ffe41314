#pragma once
// One disk-streamed voice of the engine: it turns its queued play requests into a chain
// of clusters ahead of the play position, has the disk thread read them, and plays the
// chain through its strip on the audio thread. Instead of playing it can monitor its
// input or be armed for recording; an even channel and the next odd one can form a pair
// in which the even one (master) does all the work.
//
// Threads: process, skip and insertDelay run on the audio thread; the rest on the main
// or housekeeping thread. They keep out of each other's way through the pool's busy
// counter; the flags both sides read are atomics.

#include "engine/channels/ChannelEventList.h"
#include "engine/streaming/DiskIo.h"

#include <atomic>
#include <cstdint>

struct ZovEffectRecord;

namespace lumetra {

class ChannelPool;
class ChannelStrip;
class ClusterPool;
struct Cluster;
struct DiskFile;
class DiskFileList;

// The position of a channel that has no more audio.
constexpr int32_t kNoMoreAudio = 0x7fffff00;

enum : int32_t {
    kInputPlay = 0,
    kInputMonitor = 1,
    kInputArmed = 2,
    kInputMonitorArmed = 3,
};

class PlaybackChannel {
public:
    static PlaybackChannel* create(int32_t index, ChannelPool* pool, DiskFileList* files, ClusterPool* clusters);
    static void destroy(PlaybackChannel* channel);
    // Back to a fresh channel's playback state: stopped, with an empty event list.
    void reset();

    void releaseReservation();
    int32_t start(int32_t position);
    int32_t stop(bool closeFiles);
    int32_t cue(int32_t position);
    void recue(int32_t position);
    void refill();
    bool scheduleNext();
    // One cluster more (the prefetch scheduler); answers the new next-segment position.
    int32_t scheduleOne();
    void process(int32_t frames);
    int32_t setMonitor(bool on);
    int32_t setRecordArm(bool on);
    void setStereoPair(bool on);
    void insertDelay(int32_t samples);
    int32_t prefetchedEnd() const;
    // Advances the channel's current clusters by `frames` (the audio thread's skip).
    void skip(int32_t frames);

    // The strip's routing: the output pair (which also refreshes the output latency and
    // the monitor routing), sends, and their reset.
    void setOutputPair(int32_t left, int32_t right);
    int32_t getOutput() const;
    void routeSend(int32_t slot, int32_t target);
    void resetRouting();
    void resetEq();
    // An insert that changes the strip's latency makes a cued channel cue again.
    void setInsert(int32_t slot, ZovEffectRecord* effect);

    ChannelEventList events;
    // The channel's mixer path (null for a pool built without a bus engine).
    ChannelStrip* strip = nullptr;

    int32_t nextSegmentPos = 0;
    int32_t cuePos = 0;
    // Moved by the housekeeping side and the disk thread's completions, read by the
    // engine's load query: a lone position, nothing is published with it.
    std::atomic<int32_t> loadedEnd{0};
    int32_t index = 0;
    ChannelPool* pool = nullptr;
    DiskFileList* fileList = nullptr;
    DiskFile* openFile = nullptr;
    ClusterPool* clusterPool = nullptr;
    char openFileSpec[DiskIo::kMaxPath] = "";
    // The chain's ends: linked by the housekeeping side while the audio thread's late start
    // looks at them (and trims the head under the pool's hold).
    std::atomic<Cluster*> firstCluster{nullptr};
    std::atomic<Cluster*> lastCluster{nullptr};
    Cluster* delayCluster = nullptr;
    std::atomic<int32_t> inputMode{kInputPlay};
    uint32_t tag = 0;
    int32_t openFileCount = 0;
    int32_t aheadThreshold = 0;
    int32_t lookAhead = 0;
    int32_t reservedClusters = 0;
    int32_t requestedCuePos = 0;
    int32_t outputLatency = 0;
    std::atomic<uint8_t> started{0};
    std::atomic<uint8_t> installed{0};
    std::atomic<uint8_t> cued{0};
    std::atomic<uint8_t> prefetchSatisfied{0};
    std::atomic<uint8_t> enabled{0};
    std::atomic<uint8_t> monitorRequested{0};
    std::atomic<uint8_t> playing{0};
    std::atomic<uint8_t> urgent{0};
    std::atomic<uint8_t> refillPending{0};
    std::atomic<uint8_t> waitForStart{0};
    std::atomic<uint8_t> stereoPair{0};
    std::atomic<uint8_t> pairSlave{0};
    std::atomic<uint8_t> tailPending{0};
    std::atomic<uint8_t> resetStripOnStart{1};

    // Made through create (engine memory), never on the stack.
    PlaybackChannel() = default;

    // Monitoring, playing or about to: its strip may render data in the block ahead.
    bool mayRenderData() const { return monitoring() || playing || installed; }

private:
    bool monitoring() const { return (inputMode.load() & kInputMonitor) != 0; }
    PlaybackChannel* master() const;
    PlaybackChannel* slave() const;
    int32_t link(Cluster* cluster);
    int32_t scheduleSilence(int32_t p, int32_t frames);
    void lateStart();
    void renderPlaying(int32_t frames);
};

} // namespace lumetra
