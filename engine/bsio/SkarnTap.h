#pragma once
// The engine end of the multi-computer link. Once per audio block, on the audio thread, it
// decodes the link input before the block is rendered (and so keeps its picture of the
// link's transport from the sync packets), and after the block decides whether the local
// transport must start, stop or relocate to follow the link, queues a sync packet every half
// second and encodes the queued packets into the link output. It never touches the
// transport: it raises start (0x2), stop (0x4) and locate (0x80) in the engine's status
// word, which the deck turns into transport commands on the main thread.
//
// Threads: the settings and the engine's start, stop and locate notices come from other
// threads through atomics and a small event ring; everything else is the audio thread's.

#include "engine/bsio/SkarnChannel.h"
#include "engine/bsio/SkarnQueue.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

class EngineErrorFlags;

// `packet`: a data packet as the channel delivers it (header words in host order).
using SkarnDataCallback = void (*)(const uint8_t* packet, void* context);
// `time`: -1.0 for none, else the sender's sample position.
using SkarnMidiCallback = void (*)(double time, const uint8_t bytes[4], bool flag, void* context);

enum : uint32_t { kSkarnRequestStart = 0x2, kSkarnRequestStop = 0x4, kSkarnRequestLocate = 0x80 };

// A function and its context, set on one thread and read on the audio thread as one pair:
// the writer fills the slot the reader is not on, then flips.
template <typename Function>
class SkarnCallbackSlot {
public:
    void set(Function function, void* context)
    {
        const uint32_t next = generation_.load(std::memory_order_relaxed) + 1;
        Slot& slot = slots_[next & 1];
        slot.function.store(function, std::memory_order_relaxed);
        slot.context.store(context, std::memory_order_relaxed);
        generation_.store(next, std::memory_order_release);
    }
    Function get(void** context) const
    {
        for (;;) {
            const uint32_t g = generation_.load(std::memory_order_acquire);
            const Slot& slot = slots_[g & 1];
            Function function = slot.function.load(std::memory_order_relaxed);
            *context = slot.context.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (generation_.load(std::memory_order_relaxed) == g)
                return function;
        }
    }

private:
    struct Slot {
        std::atomic<Function> function{nullptr};
        std::atomic<void*> context{nullptr};
    };
    Slot slots_[2];
    std::atomic<uint32_t> generation_{0};
};

class SkarnTap final : public SkarnReceiver {
public:
    static constexpr double kTolerance = 5000.0; // samples
    static constexpr int32_t kMismatchLimit = 5;

    // `status`: where the requests are raised (the engine's error word).
    SkarnTap(SkarnChannel& channel, EngineErrorFlags& status);

    void reset();
    void processInput(const uint8_t* buffer, int32_t frames, int32_t containerBits, int32_t paddingBits,
                      bool bigEndian, double blockPosition, double sampleRate, int32_t inputLatency);
    // `position`: the engine's position as it is heard at the outputs.
    void processOutput(uint8_t* buffer, int32_t frames, int32_t containerBits, int32_t paddingBits, bool bigEndian,
                       double position, int32_t outputLatency, bool engineRunning);
    void receivePacket(const uint8_t* packet, double start) override;

    // The engine's own start, stop and locate (any thread); taken at the next block. While
    // the link is off they are not kept: the link learns the transport from its next block.
    void onEngineStart() { pushEvent(kStart, 0.0); }
    void onEngineStop() { pushEvent(kStop, 0.0); }
    void onEngineLocate(double position) { pushEvent(kLocate, position); }

    // The link's position in samples (any thread).
    double getPosition() const { return publishedPosition_.load(std::memory_order_relaxed); }

    // Settings (any thread).
    void setDataCallback(SkarnDataCallback callback, void* context) { dataCallback_.set(callback, context); }
    void setMidiCallback(SkarnMidiCallback callback, void* context) { midiCallback_.set(callback, context); }
    void setTransmitOffset(int32_t samples) { transmitOffset_.store(samples, std::memory_order_relaxed); }
    void setSyncSending(bool on) { sendEnable_.store(on, std::memory_order_relaxed); }
    bool syncSending() const { return sendEnable_.load(std::memory_order_relaxed); }
    int32_t transmitOffset() const { return transmitOffset_.load(std::memory_order_relaxed); }

    // Read by the render pass's chase on the audio thread.
    bool linkRunning() const { return linkRunning_; }
    double locateTarget() const { return locateTarget_; }

    SkarnChannel& channel() { return channel_; }
    const SkarnChannel& channel() const { return channel_; }

    // For tests: the state the decisions work on.
    struct State {
        double linkPosition;
        double locateTarget;
        int32_t hold;
        int32_t receiveHold;
        int32_t mismatchCount;
        bool linkRunning, startRequested, stopRequested, transmitLocal, syncReceived, selfStart, selfStop, selfLocate;
    };
    State state() const;
    // For tests of the render pass's chase: the link's transport as sync packets would set it.
    void setLinkStateForTest(bool running, double position)
    {
        linkRunning_ = running;
        linkPosition_ = position;
        locateTarget_ = -1.0;
        publish();
    }
    // Engine notices refused because the ring was full.
    uint32_t droppedEvents() const { return events_.dropped(); }

private:
    enum EventKind : int32_t { kStart, kStop, kLocate };
    struct Event {
        int32_t kind;
        double position;
    };
    void pushEvent(int32_t kind, double position);
    void takeEvents();
    void announce(int32_t half, bool& self, bool& requested, bool& opposite);
    void publish() { publishedPosition_.store(linkPosition_, std::memory_order_relaxed); }
    void decide(double position, int32_t outputLatency, bool engineRunning);
    void followStop(bool alsoCountdown);
    void transmitOwn(double position, bool running);
    bool withinTolerance(double position) const;

    SkarnChannel& channel_;
    EngineErrorFlags& status_;
    double sendCountdown_ = 0.0;
    double sampleRate_ = 44100.0;
    double blockStart_ = 0.0;
    double linkPosition_ = 0.0;
    double locateTarget_ = -1.0;
    SkarnCallbackSlot<SkarnDataCallback> dataCallback_;
    SkarnCallbackSlot<SkarnMidiCallback> midiCallback_;
    int32_t blockFrames_ = 1024;
    std::atomic<int32_t> transmitOffset_{0};
    int32_t inputLatency_ = 1024;
    int32_t hold_ = 0;
    int32_t receiveHold_ = 0;
    int32_t mismatchCount_ = 0;
    bool linkRunning_ = false;
    bool startRequested_ = false;
    bool stopRequested_ = false;
    bool transmitLocal_ = false;
    bool commandIssued_ = false;
    bool syncReceived_ = false;
    std::atomic<bool> sendEnable_{false};
    bool selfStart_ = false;
    bool selfStop_ = false;
    bool selfLocate_ = false;
    SkarnQueue<Event, 16> events_;
    std::atomic<double> publishedPosition_{0.0};
};

} // namespace lumetra
