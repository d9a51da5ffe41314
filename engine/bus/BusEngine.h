#pragma once
// The engine's render engine: it turns one driver block into output. It owns the float
// output sets (one stereo set per driver output pair), the eight send busses, up to 1024
// external busses that other parts of the program feed, up to 31 per-block clients, the
// per-output gains and peaks, and the block-level control: aligning a start to a host
// time, chasing an external position, detecting overloads and playing silence to catch
// up, handing the render pass to the mixing worker, measuring render time, and converting
// the float outputs into the driver's words.
//
// Threads: renderBlock runs on the driver's thread; renderPass there or on the mixing
// worker. The words both sides write are atomics; the in-render flags keep housekeeping
// away from a block in progress. Buffers change only in rebuildBuffers, with the engine
// suspended. The setters run on the application's threads.

#include "engine/bsio/BsioEngineLinks.h"
#include "engine/bsio/BsioHost.h"
#include "engine/bus/EngineOutsideFrame.h"
#include "engine/mixing/BusChannels.h"
#include "engine/mixing/BufferSet.h"
#include "engine/output/OutputConversion.h"
#include "engine/output/SampleTransfer.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

class ChannelPool;
class SendMixer;
class ChannelRecorder;
class ChannelInputMonitor;

// An external bus: a mono buffer of block length tagged 'Extn' in slot k (channel 128 + k).
struct ExternalBus : ChannelBuffer {
    ExternalBus(uint32_t length, float* storage, int32_t slot);
    uint32_t magic;
    int32_t slot;
};

// The engine's mixing worker, which a driver callback that does not wait for its pass
// hands the pass to (lock-free: the callback never waits for the worker).
class MixWorker {
public:
    virtual void wake() = 0;

protected:
    ~MixWorker() = default;
};

// The reader of an external time code, as the bus engine chases it.
class ExternalSync {
public:
    virtual bool active() const = 0;
    virtual void advanceBlock() = 0;
    // The reference position in samples from the last time code.
    virtual int32_t position() const = 0;
    virtual void reset() = 0;

protected:
    ~ExternalSync() = default;
};

// Where the offline output stage writes one block: the export's rates and format, the
// resampler's state carried across blocks, and the scratch channels for upsampling.
struct OfflineOutputStage {
    ResampleState state;
    double engineRate = 44100.0;
    double outputRate = 44100.0;
    TransferTarget target; // the buffers at the offset the block goes to
    float* scratchL = nullptr;
    float* scratchR = nullptr;
};

class BusEngine : public BsioBusEngine, public BusChannels {
public:
    static constexpr int32_t kOutputs = kBusOutputCount;
    static constexpr int32_t kOutputSets = kOutputs / 2;
    static constexpr int32_t kSendBusses = 8;
    static constexpr int32_t kExternalBusses = 1024;
    static constexpr int32_t kFirstExternalBus = 128;
    static constexpr int32_t kMaxClients = 31;
    static constexpr int32_t kChaseWindow = 200000;

    // Called once a block, while the transport stands too; `running` tells whether playback runs.
    using Client = void (*)(void* context, bool running);
    using Hook = void (*)(BusEngine* engine, int32_t frames);
    using InstrumentHook = void (*)(BusEngine* engine);
    using OutputHook = BsioHost::OutputHook;

    // Builds against the host's block size and outputs; the buffers come from
    // rebuildBuffers (check `buffersReady`).
    BusEngine(BsioHost& host, ChannelPool* pool);
    ~BusEngine();
    BusEngine(const BusEngine&) = delete;
    BusEngine& operator=(const BusEngine&) = delete;

    void setChannelPool(ChannelPool* pool) { pool_ = pool; }
    void setRecorder(ChannelRecorder* recorder) { recorder_ = recorder; }
    void setInputMonitor(ChannelInputMonitor* monitor) { inputMonitor_ = monitor; }
    void setMixWorker(MixWorker* worker) { worker_ = worker; }
    void setExternalSync(ExternalSync* sync) { externalSync_ = sync; }

    // ---- BsioBusEngine ----
    void renderBlock(bool direct) override;
    bool isOn() const override { return on_.load(std::memory_order_seq_cst) != 0; }
    void setOn(bool flag) override;
    void clearOutputSets() override;
    bool rebuildBuffers() override;
    bool driverBuffersRemade() override;
    bool pendingStart(double* startTime) const override;

    // ---- BusChannels ----
    float* nullChannel() override { return nullChannel_; }
    ChannelBuffer* busBuffer(int32_t index) override;
    ChannelBuffer* sendChannel(int32_t bus) override;
    float busLevel(int32_t bus) override;
    bool sendSlotOn(int32_t bus) override;
    // The send mixer of the current buffers; null while there are none.
    SendMixer* sendMixer() const { return sendMixer_; }
    float* workBuffer(int32_t k) override;
    ChannelBuffer* createExternalBus() override { return createExternalBus(nullptr); }
    void deleteExternalBus(ChannelBuffer* bus) override;
    int32_t externalBusIndex(const ChannelBuffer* bus) const override;
    // Whether `index` (kFirstExternalBus and up) names an external bus that exists.
    bool hasExternalBus(int32_t index) const;

    // ---- settings (application threads) ----
    void setMainGains(double left, double right) { gains_.setMainGains(left, right); }
    void setOutputGains(int32_t index, double left, double right) { gains_.setOutputGains(index, left, right); }
    void setBusLevel(int32_t bus, float level);
    float takePeak(int32_t index);
    ExternalBus* createExternalBus(float* buffer);
    void deleteExternalBusOf(const float* buffer);
    void setBusOutput(int32_t bus, int32_t output);
    void setRenderHook(Hook hook) { renderHook_.store(hook, std::memory_order_release); }
    void setInstrumentHook(InstrumentHook hook) { instrumentHook_.store(hook, std::memory_order_release); }
    void setOutputHook(OutputHook hook, void* context, int32_t output);
    bool addClient(Client client, void* context);
    bool removeClient(Client client, void* context);
    // -1: every pass inline; above 0: the caller's own thread drives the pass (the answer
    // is the function it calls); other negative modes: the mixing worker. Mode 0 (an
    // engine-owned worker of another kind) is refused: false, nothing changes.
    bool setRenderMode(int32_t mode, void (**driver)() = nullptr);
    void setSuspended(bool flag);
    void setStartTime(double hostTime);
    // The frame on the device's own line at which the start coming for `hostTime` is heard:
    // that start is placed by the block's device frame, not by converting host times, so a
    // move of the clock's line between the two cannot shift it.
    void setStartFrame(double hostTime, uint64_t deviceFrame);
    void setMeasureRenderTime(bool on) { measure_.store(on, std::memory_order_relaxed); }
    // Playing, the channels keep to the device's own frames: periods the device ran without
    // the engine (its client left out of them under load) are skipped at the next block, so
    // the song stays on the frames an outside transport counts. Off: they play on late.
    void setFollowDeviceFrames(bool on) { followFrames_.store(on, std::memory_order_relaxed); }
    // The frames skipped so far.
    uint64_t framesFollowed() const { return framesFollowed_.load(std::memory_order_relaxed); }
    // While following the device's frames, the outside transport that counts them: each block
    // reads its frame for the block's device frame, and where the song has moved off the
    // distance it settled at, the block moves it back at once (ahead: its channels skip the
    // frames; back: they wait them out). Null: none.
    void setOutsideFrames(EngineOutsideFrameSource source, void* context)
    {
        if (outsideSource_.load(std::memory_order_acquire) == source &&
            outsideContext_.load(std::memory_order_acquire) == context)
            return;
        outsideSource_.store(nullptr, std::memory_order_release);
        outsideContext_.store(context, std::memory_order_release);
        outsideSource_.store(source, std::memory_order_release);
    }

    // ---- the render path ----
    void renderPass();
    void followDeviceFrames(int32_t frames, bool externalSync);
    void keepToOutsideFrames(uint64_t device);
    void moveSong(int32_t frames);
    void renderPassBody();
    void renderOnWorker();
    void markLate();

    // ---- the offline render (its caller's thread, with the engine off) ----
    // The mix of one block without the output conversion.
    void offlineMixPass();
    // The main pair through the main gains and the sample transfer into the stage's
    // target; answers the frames written (0: nothing could be written).
    int32_t offlineOutput(int32_t frames, OfflineOutputStage& stage);
    // The block is thrown away: the output sets are zeroed.
    void offlineClear(int32_t frames);
    // A rendered stereo block of 16-bit samples (`bytes` per side) that the next driver
    // block plays on outputs 0 and 1 instead of the engine's mix.
    void publishPrerenderedBlock(const uint8_t* left, const uint8_t* right, int32_t bytes);
    // Withdraws it; on return no driver block reads it any more.
    void withdrawPrerenderedBlock();
    bool prerenderedBlockPending() const { return prerenderedLeft_.load(std::memory_order_acquire) != nullptr; }

    // ---- state ----
    bool suspended() const { return suspended_.load(std::memory_order_acquire) != 0; }
    bool buffersReady() const { return mainSet_ != nullptr; }
    bool catchingUp() const { return catchingUp_.load(std::memory_order_relaxed) != 0; }
    int32_t catchUpBlocks() const { return catchUpBlocks_.load(std::memory_order_relaxed); }
    // While catching up: the host time (ns) of the block that renders again; 0 otherwise.
    double catchUpEndHostTime() const;
    int32_t outstandingPasses() const { return outstanding_.load(std::memory_order_acquire); }
    int32_t skip() const { return skip_.load(std::memory_order_relaxed); }
    uint32_t blockCounter() const { return blockCounter_.load(std::memory_order_relaxed); }
    int32_t renderedPosition() const { return renderedPosition_; }
    int32_t expectedPosition() const { return expectedPosition_; }
    int32_t averageRenderTime() const { return averageRenderTime_[0].load(std::memory_order_relaxed); }
    int32_t clientCount() const { return clientCount_.load(std::memory_order_acquire); }
    int32_t externalBusCount() const { return externalBusCount_; }
    bool late() const { return late_.load(std::memory_order_relaxed) != 0; }
    bool inRenderBlock() const { return inRenderBlock_.load(std::memory_order_seq_cst) != 0; }
    // Whether the calling thread is inside a block or a pass (a wait for them would wait for
    // itself).
    static bool renderingHere();
    bool inRenderPass() const { return inRenderPass_.load(std::memory_order_seq_cst) != 0; }
    BufferSet* mainSet() const { return mainSet_; }
    BufferSet* sendSet() const { return sendSet_; }
    BufferSet* outputSet(int32_t slot) const { return outputSets_[slot]; }
    BusOutputGains& gains() { return gains_; }
    int32_t blockLength() const { return int32_t(blockLength_); }
    int32_t activeOutputs() const { return activeOutputs_; }
    // Raised while the offline render runs.
    std::atomic<uint8_t> offlineRender{0};

private:
    // The channel pool, recorder and input monitor take up the current buffers again.
    void refreshClients();
    void freeBuffers();
    void mixPass();
    void mixChannels();
    void outputPass(int32_t frames);
    bool playPrerenderedBlock();
    void accountRenderTime(double start, double end);

    BsioHost& host_;
    ChannelPool* pool_;
    ChannelRecorder* recorder_ = nullptr;
    ChannelInputMonitor* inputMonitor_ = nullptr;
    MixWorker* worker_ = nullptr;
    ExternalSync* externalSync_ = nullptr;

    std::atomic<double> startTime_{0};
    BusOutputGains gains_;
    std::atomic<float> busLevels_[kSendBusses];
    ExternalBus* externalBusses_[kExternalBusses] = {};
    BufferSet* outputSets_[kOutputSets] = {};
    BufferSet* sendTargets_[kSendBusses] = {};
    BufferSet* sendSet_ = nullptr;
    BufferSet* mainSet_ = nullptr;
    BufferSet* currentOutputSet_ = nullptr;
    SendMixer* sendMixer_ = nullptr;
    float* workBuffers_[4] = {};
    float* nullChannel_ = nullptr;
    float* furtherWork_[2] = {};
    std::atomic<Hook> renderHook_{nullptr};
    std::atomic<InstrumentHook> instrumentHook_{nullptr};
    struct ClientEntry {
        std::atomic<Client> call{nullptr};
        std::atomic<void*> context{nullptr};
    };
    ClientEntry clients_[kMaxClients];
    std::atomic<int32_t> renderDepth_{0};
    int32_t recorderDepth_ = 0;
    std::atomic<int32_t> outstanding_{0};
    std::atomic<int32_t> skip_{0};
    std::atomic<uint32_t> blockCounter_{0};
    int32_t renderedPosition_ = 0;
    int32_t expectedPosition_ = 0;
    std::atomic<int32_t> catchUpBlocks_{0};
    std::atomic<int32_t> averageRenderTime_[2] = {};
    int32_t renderTimeSum_ = 0;
    int32_t averageCountdown_ = 8;
    std::atomic<int32_t> clientCount_{0};
    std::atomic<int32_t> clientsBusy_{0};
    int32_t externalBusCount_ = 0;
    std::atomic<OutputHook> outputHook_{nullptr};
    std::atomic<void*> outputHookContext_{nullptr};
    std::atomic<int32_t> outputHookIndex_{0};
    uint16_t sendOutputs_[kSendBusses] = {};
    std::atomic<uint8_t> catchingUp_{0};
    std::atomic<uint8_t> on_{0};
    std::atomic<uint8_t> suspended_{0};
    std::atomic<uint8_t> startPending_{0};
    std::atomic<double> startFrameTime_{0}; // the start time the device frame was given for
    std::atomic<uint64_t> startFrame_{0};
    std::atomic<bool> followFrames_{false};
    std::atomic<uint64_t> framesFollowed_{0};
    std::atomic<EngineOutsideFrameSource> outsideSource_{nullptr};
    std::atomic<void*> outsideContext_{nullptr};
    // The audio thread's reading of the outside transport: its last frame and device frame, and
    // the distance to the song it settled at (kept over kOutsideSettle clean blocks in a row).
    struct Outside {
        bool known = false;
        bool settled = false;
        int32_t seen = 0;
        int64_t frame = 0;
        uint64_t device = 0;
        int64_t distance = 0;
    } outside_;
    uint64_t lastDeviceFrame_ = 0;  // the device frame of the last block played (0: none)
    double syncMovePending_ = 0;    // frames the sync point has still to move on by
    std::atomic<uint8_t> externallyDriven_{0};
    std::atomic<uint8_t> inlineRender_{0};
    std::atomic<uint8_t> measure_{1};
    std::atomic<uint8_t> late_{0};
    std::atomic<uint8_t> passPending_{0};
    std::atomic<uint8_t> inRenderBlock_{0};
    std::atomic<uint8_t> inRenderPass_{0};
    std::atomic<uint8_t> inPass_{0}; // anywhere in renderPass, its switch test included
    std::atomic<uint8_t> inMix_{0};
    uint32_t blockLength_ = 0;
    int32_t activeOutputs_ = 0;
    std::atomic<const uint8_t*> prerenderedLeft_{nullptr};
    std::atomic<const uint8_t*> prerenderedRight_{nullptr};
    std::atomic<int32_t> prerenderedBytes_{0};
    std::atomic<int32_t> prerenderedReaders_{0};
};

// The process-wide bus engine (null while the engine is not built).
BusEngine* busEngine();
void setBusEngine(BusEngine* engine);

// The engine's audio priority level (0-4); at 3 the driver thread renders directly.
int32_t engineAudioPriority();
void engineSetAudioPriority(int32_t level);

// Host time in nanoseconds; tests replace the clock (null restores the platform's).
using EngineHostClock = double (*)();
double engineHostTimeNs();
double engineNowNs();
void setEngineHostClock(EngineHostClock clock);

} // namespace lumetra
