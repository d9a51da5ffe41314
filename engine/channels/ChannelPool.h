#pragma once
// The pool of playback channels with what they share: the transport state, the current
// and cue positions, the busy counter, the channel bit sets, the table of current
// clusters that the strips read, the cluster cache with its disk queue and the file
// slots. This is the part of the pool that the channels need; creating and resizing the
// engine, locating and the housekeeping thread itself come with the engine's lifecycle.

#include "engine/channels/ChannelServices.h"
#include "engine/channels/PlaybackChannel.h"
#include "engine/runtime/EngineBitSet.h"
#include "engine/streaming/ClusterPool.h"
#include "engine/streaming/DiskFile.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

enum TransportState : int32_t {
    kTransportStopped = 0,
    kTransportStopping = 1,
    kTransportRunning = 2,
    kTransportStarting = 3,
    kTransportCued = 4,
    kTransportLocating = 5,
    kTransportUpdating = 6,
};

class ChannelPool : public ClusterPoolClient {
public:
    static constexpr int32_t kMaxChannels = 502;
    static constexpr int32_t kDefaultPreload = 98304;

    struct Setup {
        int32_t channels = 0;
        int32_t buffers = 0;
        int32_t bufferSize = 0;
        double sampleRate = 44100.0;
        int32_t blockSize = 512;
        int32_t outputLatency = 0;
    };

    ChannelPool() = default;
    ~ChannelPool();
    ChannelPool(const ChannelPool&) = delete;
    ChannelPool& operator=(const ChannelPool&) = delete;

    // False when memory ran out; everything made so far is taken down again.
    bool create(const Setup& setup);
    void destroy();

    void setStrip(PlaybackStrip* strip) { strip_ = strip; }
    void setRecorder(ChannelRecorder* recorder) { recorder_ = recorder; }
    void setInputMonitor(ChannelInputMonitor* monitor) { inputMonitor_ = monitor; }
    void setAutomation(AutomationSink* automation) { automation_ = automation; }
    void setFeeder(ChannelFeeder feeder, void* context);

    // Transport, as the channels see it.
    // Cues every channel of the set at `position` and enters the cued state.
    int32_t locate(int32_t position, const EngineBitSet& set);
    // From cued: starts every channel of the set at the cue position.
    int32_t start(const EngineBitSet& set);
    int32_t stop(const EngineBitSet& set, bool closeFiles);
    // One housekeeping pass (every 100 ms on its thread).
    void housekeeping();

    // The audio thread's block work.
    void processChannels(int32_t frames);
    void skipSamples(int32_t frames, int32_t firstChannel);
    void delaySamples(int32_t frames);
    // Moves the play position on by a block (the bus engine does this after each block).
    void advancePosition(int32_t frames) { position_.fetch_add(frames, std::memory_order_relaxed); }

    // The busy counter: answers the value after raising.
    int32_t raiseBusy() { return busy_.fetch_add(1, std::memory_order_acq_rel) + 1; }
    void lowerBusy();
    int32_t busy() const { return busy_.load(std::memory_order_relaxed); }

    PlaybackChannel* channel(int32_t i) const { return i >= 0 && i < count_ ? channels_[i] : nullptr; }
    int32_t channelCount() const { return count_; }
    Cluster* current(int32_t i) const { return current_[i].load(std::memory_order_acquire); }
    void setCurrent(int32_t i, Cluster* cluster) { current_[i].store(cluster, std::memory_order_release); }
    ClusterPool& clusters() { return clusters_; }
    DiskFileList& files() { return files_; }
    PlaybackStrip& strip() const { return *strip_; }
    ChannelRecorder* recorder() const { return recorder_; }
    ChannelInputMonitor* inputMonitor() const { return inputMonitor_; }

    int32_t state() const { return state_.load(std::memory_order_acquire); }
    void setState(int32_t state) { state_.store(state, std::memory_order_release); }
    bool running() const { return state() == kTransportRunning; }
    int32_t position() const { return position_.load(std::memory_order_relaxed); }
    void setPosition(int32_t position) { position_.store(position, std::memory_order_relaxed); }
    int32_t cuePosition() const { return cuePosition_; }
    double sampleRate() const { return sampleRate_; }
    int32_t blockSize() const { return blockSize_; }
    int32_t outputLatency() const { return outputLatency_; }

    EngineBitSet allChannels;
    EngineBitSet recordingSet;
    EngineBitSet cuedSet;
    EngineBitSet needsPrefetch;
    int32_t preloadSize = kDefaultPreload;
    std::atomic<uint8_t> latencyCompensation{0};
    std::atomic<uint8_t> offlineRender{0};
    std::atomic<uint8_t> directMonitoring{0};
    std::atomic<uint8_t> twoProcessor{0};
    std::atomic<uint8_t> abort{0};

    // ClusterPoolClient
    void channelLoaded(int32_t channel, int32_t end) override;
    void channelFileFailed(int32_t channel) override;
    bool transportRunning() const override { return running(); }
    bool channelStarved(int32_t channel) const override;
    void channelNeedsRefill(int32_t channel) override;

private:
    void scheduleRound(int32_t horizon, bool cuedOnly);
    void skipChannels(int32_t frames, int32_t firstChannel);

    PlaybackChannel* channels_[kMaxChannels] = {};
    std::atomic<Cluster*> current_[kMaxChannels] = {};
    int32_t count_ = 0;
    ClusterPool clusters_;
    DiskFileList files_;
    PlaybackStrip* strip_ = nullptr;
    ChannelRecorder* recorder_ = nullptr;
    ChannelInputMonitor* inputMonitor_ = nullptr;
    AutomationSink* automation_ = nullptr;
    std::atomic<int32_t> state_{kTransportStopped};
    std::atomic<int32_t> position_{0};
    std::atomic<int32_t> busy_{0};
    int32_t cuePosition_ = 0;
    double sampleRate_ = 44100.0;
    int32_t blockSize_ = 512;
    int32_t outputLatency_ = 0;
};

} // namespace lumetra
