#pragma once
// The mixer path of one engine channel: four EQ bands, up to eight inserts, eight sends,
// the fader gains (which carry the pan), an output pair and the mixing kernel.
//
// Two sides share the record. The control side (parameters, routing, the band records)
// is written through the setters, which rebuild the derived state (band list, send list,
// kernel) in a private setup record and publish it whole. The setters are called from the
// application's threads, the housekeeping thread (a channel starting or stopping) and, for
// automation, the audio thread: each of them first takes the strip's writer claim, so the
// record and the publication have one writer at a time. The audio thread never waits for
// the claim: inside a StripWriteAttempt a setter that finds it taken changes nothing, and
// the automation queue tries again at the next block. The audio side (the fields the
// kernels and rendering use) is owned by the thread that renders the strip; it takes the
// newest published setup with adoptSetup() at the start of each block, so it never sees a
// half-rebuilt list.

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/mixing/EqBand.h"
#include "engine/mixing/MixKernel.h"

struct ZovEffectRecord;

namespace lumetra {

struct Cluster;

class BusChannels;
class ChannelBuffer;
class ChannelStrip;
class FCondition;
class StripGroup;

// What a strip asks of its owner (the channel pool and the driver host).
class StripOwner {
public:
    virtual ~StripOwner() = default;
    // The strip with that number, or null (the stereo partner of a linked pair).
    virtual ChannelStrip* stripAt(int32_t index) = 0;
    // The fader gains of a strip changed: a monitored input follows them.
    virtual void monitorGainsChanged(int32_t strip, int32_t outputL, int32_t outputR, float left,
                                     float right) = 0;
    // The strip's insert latency was recomputed; `changed` when it moved.
    virtual void updateLatency(bool changed) = 0;
    // The cursor of playback channel `index` into its segment chain (it points at the next
    // segment to play), or null when the channel has none.
    virtual std::atomic<Cluster*>* segmentCursor(int32_t) { return nullptr; }
    // An insert that left the strip is no longer used by its audio side: its owner may
    // free it now. Called on the control side.
    virtual void insertRetired(ZovEffectRecord* effect) { (void)effect; }
};

// What the audio side took last: the number of the setup and the block counter it passed
// when it took it, read together.
struct StripAdoption {
    uint32_t setup = 0;
    uint32_t block = 0;
};

// The derived state that the control side publishes for the audio side, whole.
struct StripSetup {
    static constexpr int32_t kBands = 4;
    static constexpr int32_t kSends = 8;
    static constexpr int32_t kInserts = 8;

    uint32_t number = 0; // counts the publications
    MixKernel kernelFloat = nullptr;
    MixKernel audibleKernel = nullptr; // the kernel for the counts, which the silent one fades out with
    float targetGainL = 0.5f, targetGainR = 0.5f;
    int32_t bandCount = 0;
    int32_t sendCount = 0;
    uint8_t silent = 0;
    uint8_t hasInserts = 0;
    uint8_t eqAnyKernel = 0; // more than four sends mix through the general EQ kernel
    int8_t bandSlot[kBands] = {-1, -1, -1, -1}; // the active bands' numbers, in band order
    double coefTarget[kBands][5] = {};          // each band's design
    uint32_t historyClears[kBands] = {};        // moves when a band's history must be cleared
    uint32_t eqChanges = 0;                     // moves when a band's gain, frequency or width changed
    uint32_t gainJumps = 0;                     // moves when the current gains must jump
    uint32_t sendSnaps = 0;                     // moves when the sends' gains must jump to their targets
    float gainJumpL = 0, gainJumpR = 0;
    uint32_t routingChanges = 0;                // moves when the insert channels go back to null
    float activeSendTarget[kSends] = {};
    float* activeSendBuffer[kSends] = {};
    int32_t activeSendDestination[kSends] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int8_t activeSendSlot[kSends] = {-1, -1, -1, -1, -1, -1, -1, -1}; // which send each entry is
    ChannelBuffer* outputL = nullptr;
    ChannelBuffer* outputR = nullptr;
    float* inputL = nullptr;
    float* inputR = nullptr;
    float* scratchA = nullptr;
    float* scratchB = nullptr;
    float* nullChannel = nullptr;
    ZovEffectRecord* inserts[kInserts] = {};
};

// The engine's sample rate, for which every strip designs its EQ bands: a new strip
// takes it, and setting it (the driver host does, when the rate changes) redesigns every
// strip there is. Control side; the new designs reach the audio side at a block start.
double engineSampleRate();
void setEngineSampleRate(double rate);

// A 16-bit gain word: 16384 is exactly unity, any other word w is w x 2 / 32767.
float gainFromWord(int32_t word);

// On the audio thread (automation): while one lives, a strip setter that finds the strip's
// writer claim held by another thread changes nothing instead of waiting, and refused()
// tells that one did. Attempts nest; each tells only of its own time.
class StripWriteAttempt {
public:
    StripWriteAttempt();
    ~StripWriteAttempt();
    StripWriteAttempt(const StripWriteAttempt&) = delete;
    StripWriteAttempt& operator=(const StripWriteAttempt&) = delete;
    bool refused() const;

private:
    bool outerActive_;
    bool outerRefused_;
};

class ChannelStrip {
public:
    static constexpr int32_t kBands = StripSetup::kBands;
    static constexpr int32_t kSends = StripSetup::kSends;
    static constexpr int32_t kInserts = StripSetup::kInserts;
    static constexpr int32_t kFirstBusStrip = 502;

    explicit ChannelStrip(BusChannels& bus, StripOwner* owner = nullptr);
    ~ChannelStrip();
    ChannelStrip(const ChannelStrip&) = delete;
    ChannelStrip& operator=(const ChannelStrip&) = delete;

    // ---- control side (every entry takes the writer claim) ----

    // The parameter switch, ids 0-14 on the strip's own scales; other ids do nothing.
    void setParameter(int32_t id, float value1, float value2, int32_t index);
    // The matching reader, ids 0-9; other ids write nothing.
    void getParameter(int32_t id, float* out1, float* out2, int32_t index) const;
    // The engine's integer entry: 16-bit values (0-32767, 16384 = unity gain) scaled onto
    // the strip's scales first.
    void setIntParameter(int32_t id, int32_t value1, int32_t value2, int32_t index);
    // The engine's float entry: values 0.0-1.0 scaled the same way.
    void setFloatParameter(int32_t id, float value1, float value2, int32_t index);

    void setGains(float left, float right);
    // Both current gains := value at the next block (a channel starting in real time
    // ramps in from silence).
    void setCurrentGains(float value);
    void setOutputs(int32_t left, int32_t right);
    void routeSend(int32_t slot, int32_t destination);
    // A bus-engine channel goes away: outputs and sends that used it fall back.
    void forgetDestination(int32_t destination);
    void resetRouting();
    // Bus strips: a new own input channel, cleared for one block.
    void createOwnInput();
    // A replaced or removed insert goes to the owner's insertRetired once the audio side has
    // taken a setup without it.
    void setInsert(int32_t slot, ZovEffectRecord* effect);
    // Hands the owner every replaced insert that the audio side has let go of; answers how
    // many still wait. Setters call it too; a housekeeping pass may call it any time.
    int32_t retireInserts();
    // Recomputes and returns the sum of the filled slots' initial delays.
    int32_t insertLatency();
    void buildSendList();
    void chooseKernel();
    // Sample rate of the bands' designs.
    void setSampleRate(double fs);
    // A stopped channel: the current gains jump to the targets at the next block, and the
    // strip is not audible until it renders data.
    void snapGainsAtNextBlock();
    // The bands' filter histories are cleared at the next block; resetBands also designs
    // every band anew for its type.
    void clearHistoriesAtNextBlock();
    void resetBands();
    // The output pair and the send list are built again from the routing.
    void refreshRouting();
    void outputs(int32_t* left, int32_t* right) const;
    // Called when the channel pool stops all channels; nothing to do.
    void reset() {}

    // The setup as last built by the control side.
    const StripSetup& setup() const { return setup_; }

    // ---- audio side (the thread that renders the strip) ----

    // Takes the newest published setup, if there is one; call at each block start with
    // the engine's block counter.
    void adoptSetup(uint32_t block = 0);
    // The adoption signal: which setup the audio side holds, and since which block.
    StripAdoption adoption() const;
    // Current gains := target gains; the strip is not audible until it renders data.
    // Rendering's own; other threads use snapGainsAtNextBlock.
    void snapGains();
    void setMonitoring(bool flag) { monitoring.store(flag ? 1 : 0, std::memory_order_relaxed); }

    // Rendering (see StripRendering.cpp): one block of `count` samples from `blockOffset`.
    // With a group, a block that one segment covers whole is mixed through it (and so may
    // be mixed only when the group is flushed); anything else first flushes the group.
    void render(int32_t count, StripGroup* group = nullptr);
    void renderThroughInserts(int32_t count);
    // Converts `count` frames of `segment` into the inputs at `renderedSamples` and, without
    // inserts, mixes them at the given output positions. Returns `count`.
    int32_t renderSegmentChunk(Cluster* segment, float* left, float* right, int32_t count);
    void runInsertsAndKernel();
    void callInsert(ZovEffectRecord* effect, float** inputs, float** outputs);
    void renderStopped(bool fade, int32_t count);
    void markOutputsWritten();
    bool needsRender() const;
    // The next mix call moves the gains, a send or the EQ coefficients towards their
    // targets (over that call's samples).
    bool rampsInNextMix() const;

    // The kernels (see MixKernels.cpp). The grid: b bands (0-4), s sends (0-4).
    void mixFloatE0S0(float* left, const float* source, int32_t count, float* right);
    void mixFloatE0S1(float* left, const float* source, int32_t count, float* right);
    void mixFloatE0S2(float* left, const float* source, int32_t count, float* right);
    void mixFloatE0S3(float* left, const float* source, int32_t count, float* right);
    void mixFloatE0S4(float* left, const float* source, int32_t count, float* right);
    void mixFloatE1S0(float* left, const float* source, int32_t count, float* right);
    void mixFloatE1S1(float* left, const float* source, int32_t count, float* right);
    void mixFloatE1S2(float* left, const float* source, int32_t count, float* right);
    void mixFloatE1S3(float* left, const float* source, int32_t count, float* right);
    void mixFloatE1S4(float* left, const float* source, int32_t count, float* right);
    void mixFloatE2S0(float* left, const float* source, int32_t count, float* right);
    void mixFloatE2S1(float* left, const float* source, int32_t count, float* right);
    void mixFloatE2S2(float* left, const float* source, int32_t count, float* right);
    void mixFloatE2S3(float* left, const float* source, int32_t count, float* right);
    void mixFloatE2S4(float* left, const float* source, int32_t count, float* right);
    void mixFloatE3S0(float* left, const float* source, int32_t count, float* right);
    void mixFloatE3S1(float* left, const float* source, int32_t count, float* right);
    void mixFloatE3S2(float* left, const float* source, int32_t count, float* right);
    void mixFloatE3S3(float* left, const float* source, int32_t count, float* right);
    void mixFloatE3S4(float* left, const float* source, int32_t count, float* right);
    void mixFloatE4S0(float* left, const float* source, int32_t count, float* right);
    void mixFloatE4S1(float* left, const float* source, int32_t count, float* right);
    void mixFloatE4S2(float* left, const float* source, int32_t count, float* right);
    void mixFloatE4S3(float* left, const float* source, int32_t count, float* right);
    void mixFloatE4S4(float* left, const float* source, int32_t count, float* right);
    // A strip whose fader is down: what still moves fades out through the strip's own
    // kernel, bands and sends included; then nothing but the peak.
    void mixFloatSilent(float* left, const float* source, int32_t count, float* right);
    // General kernels for more than four sends.
    void mixFloatEqAny(float* left, const float* source, int32_t count, float* right);
    void mixFloatNoEqAny(float* left, const float* source, int32_t count, float* right);
    // Core kernels: the only ones that ramp send gains or EQ coefficients.
    void mixSendRampFloat(float* left, const float* source, int32_t count, float* right);
    void mixEqSendRampFloat(float* left, const float* source, int32_t count, float* right);
    void mixEqRampFloat(float* left, const float* source, int32_t count, float* right);

    // ---- control-side record ----
    EqBand bands[kBands];
    float sendLevel[kSends] = {};
    int32_t sendEnabled[kSends] = {};
    int32_t preFaderSend[kSends] = {};
    int32_t sendDestination[kSends] = {-1, -2, -3, -4, -5, -6, -7, -8};
    int32_t outputIndexL = 0, outputIndexR = 1;
    int32_t bandType = 1;
    int32_t insertLatencySamples = 0; // `insertLatency`: the last computed sum
    uint8_t anyPreFaderSend = 0;
    uint8_t eqBypassed = 0;
    uint8_t sendsOff = 0;
    ChannelBuffer* ownInput = nullptr; // bus strips; changed only while the strip is not rendered
    // Orders the two parts of a bus strip's block split over two processors; owned, may be
    // null when it could not be made.
    FCondition* condition = nullptr;

    // ---- audio-side record (what the kernels and rendering use) ----
    EqBandFilter bandFilters[kBands]; // the running filters of bands 0-3
    float targetGainL = 0.5f, targetGainR = 0.5f;
    float sourceGainL = 1.0f, sourceGainR = 1.0f;
    float currentGainL = 0, currentGainR = 0;
    float lastOutL = 0, lastOutR = 0;
    float activeSendTarget[kSends] = {};
    float activeSendCurrent[kSends] = {};
    float* activeSendBuffer[kSends] = {};
    float* activeSendBlock[kSends] = {};
    int32_t activeSendDestination[kSends] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int8_t activeSendSlot[kSends] = {-1, -1, -1, -1, -1, -1, -1, -1};
    float* insertInputs[kInserts] = {};
    float* insertOutputs[kInserts] = {};
    ChannelBuffer* outputL = nullptr;
    ChannelBuffer* outputR = nullptr;
    // The strip whose outputs this one's last mix went to (the right half of a stereo segment
    // mixes into the left strip's), where its stop fades out; null: its own.
    ChannelStrip* mixedInto = nullptr;
    EqBandFilter* bandList[kBands] = {};
    float* inputL = nullptr;
    float* inputR = nullptr;
    float* scratchA = nullptr;
    float* scratchB = nullptr;
    ZovEffectRecord* inserts[kInserts] = {};
    MixKernel kernelFloat;
    MixKernel audibleKernel;
    int32_t index = 0;
    int32_t bandCount = 0;
    int32_t sendCount = 0;
    int32_t renderedSamples = 0;
    int32_t blockOffset = 0;
    int32_t blockLength = 0;
    uint8_t silent = 0;
    uint8_t hasInserts = 0;
    uint8_t eqChanged = 0;
    // Set by the owner each block, read by the setters.
    std::atomic<uint8_t> linked{0};
    std::atomic<uint8_t> monitoring{0};
    // Set by rendering, read by the setters.
    std::atomic<uint8_t> audible{0};

private:
    class Writer;

    void publish();
    void rebuildBandList();
    void requestGainJump(float left, float right);
    void setBandCountFromList();
    // Audio side: the sends that faded out leave the list; the kernels for the list as it is.
    void dropFadedSends();
    void chooseOwnKernels();
    ChannelStrip* partner() const;
    void setSendBlocks(int32_t position);
    void moveSendBlocks(int32_t frames);
    void mix(float* left, const float* source, int32_t count, float* right)
    {
        (this->*kernelFloat)(left, source, count, right);
    }
    void renderAlone(int32_t count);
    // Through the group of the render under way, if any.
    void mixVia(ChannelStrip& strip, float* left, const float* source, int32_t count, float* right);
    void renderChain(std::atomic<Cluster*>& cursor, int32_t count, bool throughInserts);
    int32_t enabledBands() const;

    template <int B, int S, int Mode>
    void mixFrame(float* left, const float* source, int32_t count, float* right);
    template <int B, int S>
    void mixFixed(float* left, const float* source, int32_t count, float* right);
    template <int B>
    void mixManySends(float* left, const float* source, int32_t count, float* right);

    friend void setEngineSampleRate(double rate);

    BusChannels& bus_;
    StripOwner* owner_;
    StripGroup* group_ = nullptr; // while render() runs with a group
    // The list of live strips that a rate change walks.
    ChannelStrip* previousStrip_ = nullptr;
    ChannelStrip* nextStrip_ = nullptr;
    StripSetup setup_;
    int8_t bandSlots_[kBands] = {-1, -1, -1, -1}; // the band list, whatever the bypass
    int32_t listedBands_ = 0;

    // Triple buffer: the control side fills slots_[back_], then swaps it with the middle
    // one; the audio side swaps its front one with the middle one when it is fresh.
    static constexpr uint32_t kFresh = 4;
    StripSetup slots_[3];
    std::atomic<uint32_t> middle_{1};
    uint32_t back_ = 0;
    uint32_t front_ = 2;
    // The adoption signal, setup number in the low word and block in the high one.
    std::atomic<uint64_t> adoption_{0};
    // The writer claim: 1 while a thread is in a control-side entry.
    mutable std::atomic<uint8_t> writing_{0};
    // Inserts that left the strip, with the number of the first setup without them; the
    // control side's own list.
    struct RetiredInsert {
        ZovEffectRecord* effect;
        uint32_t setup;
    };
    std::vector<RetiredInsert> retired_;
    // What the audio side has already taken of the setup's moving counters.
    uint32_t seenHistory_[kBands] = {};
    uint32_t seenEqChanges_ = 0;
    uint32_t seenGainJumps_ = 0;
    uint32_t seenSendSnaps_ = 0;
    uint32_t seenRouting_ = 0;
    // Audio side: the published list's length (the entries after it fade out) and its
    // kernel family.
    int32_t publishedSends_ = 0;
    uint8_t eqAnyKernel_ = 0;
};

} // namespace lumetra
