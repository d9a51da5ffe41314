#pragma once
// Which of the eight send busses has a send effect registered and switched on.
//
// The slot tables are process-wide and outlive the send mixer: two rows of eight slots,
// each an object (or none) and an on/off byte. Slot k of row 0 belongs to send bus k.
// They are changed from the application's threads and read by the strips' send-list
// rebuild, so each slot word is atomic. Dependents of the mixer (the bus engine, the
// mixer's views) hear of every registration and of every switch that changed a slot.

#include <atomic>
#include <cstdint>

#include "foundation/object/CmObject.h"

namespace lumetra {

// The part of a send effect's record that decides whether it can take a slot.
struct SendEffect {
    int32_t inputCount = 0;
    int32_t outputCount = 0;
    int32_t status = 0; // a negative status word keeps it out, unless rendering offline
};

// Raised while the offline render runs.
extern std::atomic<bool> engineOfflineRender;

class SendMixer : public CmObject {
    LUMETRA_DECLARE_CLASS(SendMixer, CmObject)
public:
    static constexpr int32_t kRows = 2;
    static constexpr int32_t kSlots = 8;
    // The hint of the mixer's change notices.
    static constexpr int32_t kSlotsChanged = 1;

    explicit SendMixer(uint32_t blockLength);
    ~SendMixer() override;
    SendMixer(const SendMixer&) = delete;
    SendMixer& operator=(const SendMixer&) = delete;

    // 0 for a slot outside 0-7; otherwise stores the object when it qualifies for the
    // row (none when it does not), counts again, announces the change and returns 1.
    int32_t registerSlot(SendEffect* object, int32_t row, int32_t slot);
    // A slot that holds no object stays off; a switch that changed the slot is announced.
    void switchSlot(int32_t row, int32_t slot, bool on);
    bool isOn(int32_t row, int32_t slot) const;
    // The same on the process-wide tables alone, for a call that comes while no bus engine
    // (and so no mixer to count and announce) exists.
    static void storeSlot(SendEffect* object, int32_t row, int32_t slot);
    static void storeSwitch(int32_t row, int32_t slot, bool on);

    // Empties and switches off every slot of both rows (tests).
    static void resetSlots();

    int32_t activeRow0 = 0;
    int32_t activeRow1 = 0;
    uint32_t blockLength = 0;

private:
    void count();
};

} // namespace lumetra
