#pragma once
// A MIDI input of an inter-application device, one per bus channel the device uses. Events
// for a later time wait in a time-ordered queue under the input's lock; the transport's
// timer moves those about to be due into the timed ring, and the audio thread takes them
// from there (and events for at once from the immediate ring) into the device's block.

#include <atomic>
#include <cstdint>
#include <vector>

#include "devices/core/PPort.h"
#include "foundation/threads/FLock.h"
#include "zovhost/rewire/ZOVEventRing.h"

namespace lumetra {

class FMessage;
class ZOVReWireDevice;

// Status without MIDI channel, the two data bytes, and the sample position (0: at once).
struct ZOVRingEntry {
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint8_t unused = 0;
    uint32_t position = 0;
};
static_assert(sizeof(ZOVRingEntry) == 8);

class ZOVReWireInput : public PMultiInput {
    LUMETRA_DECLARE_CLASS(ZOVReWireInput, PMultiInput)
public:
    static constexpr int32_t kTimedCapacity = 1024;
    static constexpr int32_t kImmediateCapacity = 256;

    // Made by class name: both rings without capacity.
    ZOVReWireInput();
    ZOVReWireInput(ZOVReWireDevice* owner, const char* name, int32_t bus, int32_t channel);
    ~ZOVReWireInput() override;
    // A new input of the same owner, bus and channel, without events.
    CmObject* clone() const override;

    bool acceptsEventClass(const char* className) const override;
    // Refuses events marked 0x40 or 0x200; answers 1 for the others.
    intptr_t receiveEvent(CmObject* event) override;
    // Withdraws the source's pending events (every source's for none).
    intptr_t flushEvents(CmObject* source) override;
    // To the owner device ("SoloOn", "SoloOff" from connected outputs).
    bool handleMessage(FMessage* message) override;

    void withdrawEvents(CmObject* sender);
    void flushOnStop();
    // Timer thread: the pending events due before `limit` (clock seconds) into the timed ring.
    void collectDueEvents(double limit);
    // Audio thread: appends the due entries to the drive input record's event buffer.
    void fillEventBuffer(uint8_t* driveInput, uint32_t blockStart, bool started, int32_t blockSize);

    int32_t getBus() const { return bus_; }
    int32_t getBusChannel() const { return channel_; }
    int32_t getPendingCount();
    int32_t getFlushCount() const { return flushCount_.load(std::memory_order_acquire); }
    ZOVEventRing<ZOVRingEntry>& timedRing() { return timed_; }
    ZOVEventRing<ZOVRingEntry>& immediateRing() { return immediate_; }

private:
    struct Pending {
        double time;          // clock seconds; below 0 for a note-off held back by a stop
        CmObject* source;     // not counted: compared only
        uint8_t status, data1, data2;
    };
    void insertPending(const Pending& event);
    bool appendRecord(uint8_t* driveInput, const ZOVRingEntry& entry, int32_t offset);

    FLock lock_{"FLock"};
    std::vector<Pending> pending_;
    ZOVEventRing<ZOVRingEntry> timed_;
    ZOVEventRing<ZOVRingEntry> immediate_;
    int32_t bus_ = 0;
    int32_t channel_ = 0;
    std::atomic<int32_t> flushCount_{0};
};

void registerZovReWireInputClasses();

} // namespace lumetra
