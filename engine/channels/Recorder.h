#pragma once
// The engine's recorder: one record channel per playback channel, each writing the driver
// input that the host assigns to its channel into an audio file (a stereo pair, k even,
// writes the inputs of k and k + 1 interleaved into one file). Every block the audio
// thread copies the new input of each recording channel into recording clusters and hands
// each full cluster on as a write; all channels of a take share one start position, taken
// when the transport runs, corrected by the input latency, the blocks waited for it and
// the delay of a plug-in on the first input.
//
// Byte order is the file format's: big-endian unless little-endian files are asked for
// (setByteSwap), whatever the host's order. The recorder writes sample data from the
// channel's start offset on; the header is the host's.
//
// Threads: the audio thread never takes a lock. It takes clusters from a ring that the
// other threads keep filled (serviceDisk, on the disk and housekeeping threads and inside
// arm, stop and flush) and puts full ones into a second ring, which serviceDisk posts to
// the disk queue. Arm, disarm, start and stop run on the application's threads.

#include "engine/channels/ChannelServices.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace lumetra {

struct Cluster;
struct DiskFile;
class ChannelPool;

struct RecordChannel {
    char fileSpec[1024] = {}; // the file's path; the channel has a file when it is not empty
    Cluster* cluster = nullptr;
    uint8_t* fillPtr = nullptr;
    DiskFile* file = nullptr;
    int64_t startPos = 0;
    int64_t filePos = 0;
    int32_t filled = 0;
    int32_t capacity = 0;
    int64_t startOffset = 0;
    int32_t index = 0;
    uint8_t stereo = 0;
    uint8_t startCaptured = 0;
    std::atomic<uint8_t> armed{0};
    std::atomic<uint8_t> started{0};
    std::atomic<uint8_t> recording{0};
};

class Recorder final : public ChannelRecorder {
public:
    static constexpr int32_t kMaxChannels = 502;
    static constexpr int32_t kClustersPerChannel = 3;
    static constexpr int32_t kRing = 2048;
    // Called after every copy with (record channel, destination, frames), on the audio thread.
    using BlockHook = void (*)(int32_t channel, const uint8_t* data, int32_t frames);

    Recorder(ChannelPool& pool, int32_t channels);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool addChannels(int32_t n);
    void removeChannels(int32_t n);
    void setByteSwap(bool littleEndian);
    bool byteSwap() const { return swapBytes_.load(std::memory_order_relaxed) != 0; }
    void setBlockHook(BlockHook hook) { hook_.store(hook, std::memory_order_release); }
    // Null (or an empty path) disarms the channel and forgets its file.
    bool setFile(const char* path, int64_t startOffset, int32_t channel);
    int32_t armChannel(int32_t channel, bool stereo);
    void disarmChannel(int32_t channel, bool stopFirst);
    int32_t startChannel(int32_t channel);
    int32_t stopChannel(int32_t channel, bool flush, bool close);
    void stopSet(const EngineBitSet& set);
    void newTake();
    int64_t startPosOf(int32_t channel) const;
    void reportShortage();
    void processBlock();
    // Posts the filled buffers and refills the ring of free ones (never the audio thread).
    void serviceDisk();

    int32_t channelCount() const { return count_.load(std::memory_order_acquire); }
    bool shortage() const { return shortage_.load(std::memory_order_acquire) != 0; }
    int64_t takeStart() const { return takeStart_.load(std::memory_order_acquire); }
    int32_t blocksWaited() const { return blocksWaited_.load(std::memory_order_relaxed); }
    uint32_t startCounter() const { return startCounter_.load(std::memory_order_relaxed); }
    // The host counter that the take's start samples (null: none).
    void setHostCounter(const std::atomic<uint32_t>* counter) { counter_.store(counter, std::memory_order_release); }
    const RecordChannel* channel(int32_t k) const { return valid(k) ? channels_[k] : nullptr; }
    bool armed(int32_t k) const { return valid(k) && channels_[k]->armed.load(); }
    bool isRecording(int32_t k) const { return valid(k) && channels_[k]->recording.load(); }

    // ChannelRecorder
    bool hasFile(int32_t channel) const override;
    bool arm(int32_t channel, bool stereo) override { return armChannel(channel, stereo) != 0; }
    void disarm(int32_t channel) override { disarmChannel(channel, true); }
    int32_t start(int32_t channel) override { return startChannel(channel); }
    void stop(int32_t channel) override { stopChannel(channel, true, true); }
    bool grow(int32_t count) override { return addChannels(count); }
    void shrink(int32_t count) override { removeChannels(count); }
    void startTake() override { newTake(); }
    void stopChannels(const EngineBitSet& set) override { stopSet(set); }
    void blockStep() override { processBlock(); }
    bool recording() const override;
    void stopDropped() override { reportShortage(); }

private:
    struct Write {
        Cluster* cluster;
        DiskFile* file;
    };

    bool valid(int32_t k) const { return k >= 0 && k < channelCount() && channels_[k]; }
    bool anyArmed() const;
    Cluster* takeCluster();
    void handOn(RecordChannel& c, int32_t bytesPerFrame, int16_t format);
    void writeMono(RecordChannel& c, const uint8_t* in, int32_t frames, int32_t b);
    void writeStereo(RecordChannel& c, const uint8_t* left, const uint8_t* right, int32_t frames, int32_t b);
    void copyWords(RecordChannel& c, uint8_t* to, const uint8_t* from, int32_t frames, int32_t b);
    void interleave(RecordChannel& c, uint8_t* to, const uint8_t* left, const uint8_t* right, int32_t frames,
                    int32_t b);
    void shortageNow();
    // Lets the block processing keep away and waits until a block in progress is done.
    void holdBlocks();
    void releaseBlocks();
    void refillLocked();
    void postLocked();
    void returnSurplusLocked();
    int32_t wantedClusters() const;

    ChannelPool& pool_;
    RecordChannel* channels_[kMaxChannels] = {};
    std::atomic<int32_t> count_{0};
    std::atomic<BlockHook> hook_{nullptr};
    std::atomic<int64_t> takeStart_{0};
    std::atomic<int32_t> blocksWaited_{0};
    std::atomic<int32_t> nesting_{0};
    std::atomic<uint8_t> inBlock_{0};
    std::atomic<uint8_t> shortage_{0};
    std::atomic<uint8_t> startPending_{1};
    std::atomic<uint8_t> swapBytes_{0};
    std::atomic<const std::atomic<uint32_t>*> counter_{nullptr};
    std::atomic<uint32_t> startCounter_{0};

    // Single-producer single-consumer rings: free clusters (filled by serviceDisk, taken by
    // the audio thread) and filled ones (the other way round).
    Cluster* free_[kRing] = {};
    std::atomic<uint32_t> freeHead_{0}, freeTail_{0};
    Write full_[kRing] = {};
    std::atomic<uint32_t> fullHead_{0}, fullTail_{0};
    // One servicing thread at a time.
    std::mutex serviceLock_;
    int32_t held_ = 0; // clusters taken from the pool for recording, in the free ring or out
};

} // namespace lumetra
