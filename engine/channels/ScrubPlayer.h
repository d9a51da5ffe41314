#pragma once
// Scrubbing while the transport is stopped: the player keeps a window of clusters loaded
// around a moving target, glides its own position towards the target with a damped
// velocity and renders the passing samples, mixed to mono and linearly interpolated, into
// the main output pair. Its play requests come from the host through the segment callback
// given at creation (the host answers with engineQueuePlayRequest, which the channel pool
// hands here while a scrub player exists); it reads through the engine's cluster pool,
// file list and disk queue.
//
// Threads: render runs on the audio thread; setTarget and addRequest on the main thread.
// Every change of the window raises `busy` and waits until no render pass is inside, and a
// render pass skips its block while `busy` is raised, so the two never touch the window at
// once. Disk reads complete on the disk thread and only change cluster states.

#include <atomic>
#include <cstdint>
#include <deque>

#include "engine/channels/ChannelEventList.h"
#include "engine/streaming/DiskIo.h"

namespace lumetra {

struct Cluster;
class ClusterPool;
struct DiskFile;
class DiskFileList;

// A copy of one play request received while scrubbing.
struct ScrubRequest {
    ScrubRequest* previous = nullptr;
    ScrubRequest* next = nullptr;
    char file[DiskIo::kMaxPath] = "";
    int32_t kind = 0;
    uint8_t swap = 0;
    float gainLeft = 1.0f, gainRight = 1.0f;
    int32_t sampleType = 1;
    int32_t channels = 1;
    int32_t bytesPerSample = 2;
    int32_t start = 0;
    int64_t firstFrame = 0;
    int32_t length = 0;
    int32_t dataOffset = 0;
    uint8_t* memory = nullptr;
    uint32_t* memoryState = nullptr;
    uint8_t releaseMemory = 0;
    double sampleRate = 44100.0;

    int32_t end() const { return start + length; }
    bool silence() const { return kind == 0 || (!file[0] && !memory); }
};

// Asked for the play requests of [from, to) for the scrub player's meter slot.
using ScrubSegmentCallback = ChannelFeeder;

class ScrubPlayer {
public:
    static constexpr int32_t kWindowHalf = 65536;
    static constexpr int32_t kAlign = 16384;
    static constexpr double kDefaultDamping = 0.125;

    struct Setup {
        ClusterPool* clusters = nullptr;
        DiskFileList* files = nullptr;
        int32_t blockSize = 512;
        int32_t outputLatency = 0;
        // Waits (bounded) until the disk queue has read the first window; tests that run
        // the disk passes themselves turn it off.
        bool waitForDisk = true;
    };

    // Null without a cluster pool or file list, or when memory runs out. The new player is
    // the process-wide one (current()).
    static ScrubPlayer* create(const Setup& setup, int32_t meterSlot, double start, ScrubSegmentCallback callback);
    // Gives back everything and is no longer current.
    static void destroy();
    static ScrubPlayer* current() { return current_.load(std::memory_order_acquire); }

    // The damping of players made later (engineSetScrubDamping).
    static double defaultDamping();
    static void setDefaultDamping(double damping);

    // Main thread.
    void setTarget(double position);
    double currentPosition() const;
    void addRequest(const PlayRequest& request);

    // Audio thread: n frames added to both outputs.
    void render(int32_t frames, float* left, float* right);

    double position() const { return position_.load(std::memory_order_relaxed); }
    double velocity() const { return velocity_.load(std::memory_order_relaxed); }
    double damping() const { return damping_; }
    int32_t wantedStart() const { return wantedStart_; }
    int32_t wantedEnd() const { return wantedEnd_; }
    int32_t loadedStart() const { return loadedStart_; }
    int32_t loadedEnd() const { return loadedEnd_; }
    int32_t targetSample() const { return targetSample_.load(std::memory_order_relaxed); }
    // The running peak of what was rendered, for the meter slot (engineClearMeters clears it).
    float peak() const { return peak_.load(std::memory_order_relaxed); }
    void clearPeak() { peak_.store(0.0f, std::memory_order_relaxed); }
    int32_t meterSlot() const { return meterSlot_; }
    size_t windowClusters() const { return window_.size(); }
    const ScrubRequest* firstRequest() const { return head_.next != &tail_ ? head_.next : nullptr; }

private:
    ScrubPlayer(const Setup& setup, int32_t meterSlot, double start, ScrubSegmentCallback callback);
    ~ScrubPlayer();

    // Raises busy and waits until no render pass is inside.
    void enterBusy();
    void leaveBusy() { busy_.fetch_sub(1, std::memory_order_seq_cst); }
    void loadWindow(int32_t target);
    bool loadRange(int32_t from, int32_t to, bool inFront);
    Cluster* fetch(int32_t p, int32_t to);
    const ScrubRequest* requestCovering(int32_t p) const;
    void giveBack(Cluster* cluster);
    void closeFile();
    float sampleAt(const Cluster& cluster, int32_t frame) const;

    static std::atomic<ScrubPlayer*> current_;

    // Written by the audio thread at the end of each block.
    std::atomic<double> position_{0};
    std::atomic<double> velocity_{0};
    double damping_ = kDefaultDamping;
    double invBlock_ = 1.0 / 512;
    ScrubRequest head_;
    ScrubRequest tail_;
    char openFileSpec_[DiskIo::kMaxPath] = "";
    ScrubSegmentCallback segmentCallback_ = nullptr;
    std::deque<Cluster*> window_;
    int32_t windowHalf_ = kWindowHalf;
    int32_t loadedStart_ = 0, loadedEnd_ = 0;
    int32_t wantedStart_ = 0, wantedEnd_ = 0;
    int32_t align_ = kAlign;
    std::atomic<int32_t> busy_{1};
    std::atomic<int32_t> rendering_{0};
    std::atomic<int32_t> targetSample_{0};
    int32_t meterSlot_ = 0;
    int32_t outputLatency_ = 0;
    ClusterPool* clusterPool_ = nullptr;
    DiskFileList* fileList_ = nullptr;
    DiskFile* openFile_ = nullptr;
    std::atomic<float> peak_{0.0f};
};

} // namespace lumetra
