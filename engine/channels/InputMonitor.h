#pragma once
// The engine's input monitor: a channel that monitors plays its driver input instead of
// disk audio, through a bufferless monitor cluster that every block points at the input
// buffer and installs as the channel's current cluster (nothing is copied). It also keeps
// the peak of every metered driver input until the host clears it.
//
// Peaks are magnitudes: a negative excursion counts as much as a positive one. Integer
// words are measured by their top 16 bits.
//
// Threads: processBlock runs on the audio thread; set changes on the application's
// threads while the pool is held. Bits and peaks are atomics.

#include "engine/channels/ChannelServices.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

struct Cluster;
class ChannelPool;

class InputMonitor final : public ChannelInputMonitor {
public:
    static constexpr int32_t kMaxChannels = 502;
    static constexpr int32_t kMaxInputs = 128;

    InputMonitor(ChannelPool* pool, int32_t channels);
    ~InputMonitor();
    InputMonitor(const InputMonitor&) = delete;
    InputMonitor& operator=(const InputMonitor&) = delete;

    // 1 when already monitored; otherwise whether any channel monitors now (0 when the
    // monitor cluster could not be made: error 0x2000, the channel keeps playing).
    int32_t startMonitoring(int32_t channel);
    int32_t stopMonitoring(int32_t channel);
    void setInputMetering(int32_t channel, bool on);
    bool inputMetering(int32_t channel) const;
    bool inputMetered(int32_t input) const;
    float inputPeakOf(int32_t channel) const;
    float inputPeak(int32_t input) const;
    void clearInputPeakOf(int32_t channel);
    void clearAllPeaks();
    bool canAddChannels(int32_t) const { return true; }
    void removeChannels(int32_t n);
    void processBlock();
    bool monitored(int32_t channel) const;
    int32_t channels() const { return channels_.load(std::memory_order_acquire); }
    Cluster* monitorCluster(int32_t channel) const;

    // Host time in nanoseconds (the monotonic clock) and the system's up-time clock.
    static double hostTimeNs();
    static double upTimeNs();

    // ChannelInputMonitor
    bool setMonitorBit(int32_t channel, bool on) override;
    void setMonitorRouting(int32_t, float, float, int32_t, int32_t) override {}
    bool grow(int32_t count) override;
    void shrink(int32_t count) override { removeChannels(count); }
    void blockStep() override { processBlock(); }

private:
    void rebuildMeteredInputs();
    void measure(int32_t input, const uint8_t* data, int32_t frames, uint32_t bits);

    ChannelPool* pool_;
    std::atomic<int32_t> channels_{0};
    std::atomic<uint8_t> monitored_[kMaxChannels] = {};
    std::atomic<uint8_t> meteredChannels_[kMaxChannels] = {};
    std::atomic<uint8_t> meteredInputs_[kMaxInputs] = {};
    std::atomic<int32_t> monitoredCount_{0};
    std::atomic<int32_t> meteredCount_{0};
    std::atomic<Cluster*> clusters_[kMaxChannels] = {};
    std::atomic<float> peaks_[kMaxInputs] = {};
};

} // namespace lumetra
