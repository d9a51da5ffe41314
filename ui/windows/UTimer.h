#pragma once
// A periodic timer of the controller: an idle receiver that, at the first idle pass at
// least one period after its last firing, has the controller send message 1001 ("Timer" =
// the timer) to its receiver. It is not reference-counted: release (and stop) destroy it
// at once. Made by UController::createTimer and ended with stop or destroyTimer.

#include <cstdint>

#include "foundation/object/CmObject.h"

namespace lumetra {

class UTimer : public CmObject {
    LUMETRA_DECLARE_CLASS(UTimer, CmObject)
public:
    static constexpr uint32_t kDefaultPeriod = 50;

    // The class registry's: no receiver, 50 ms.
    UTimer();
    // The receiver is not retained. Registers with the controller's idle receivers and
    // counts the period from now.
    UTimer(CmObject* receiver, int32_t userWord, uint32_t period);
    UTimer(const UTimer&) = delete;
    UTimer& operator=(const UTimer&) = delete;
    // Leaves the controller's idle receivers.
    ~UTimer() override;
    // A timer is its registration: none is copied.
    CmObject* clone() const override { return nullptr; }

    CmObject* getReceiver() const { return receiver_; }
    void setReceiver(CmObject* receiver) { receiver_ = receiver; }
    // The caller's word, kept as it is.
    int32_t getValue() const { return userWord_; }
    uint32_t getPeriod() const { return period_; }
    void setPeriod(uint32_t ms) { period_ = ms; }
    uint32_t getLastFiring() const { return last_; }

    // Message 1000: fires once the period has passed since the last firing (an unsigned
    // difference, so the clock's wrap does not stall it). Other messages: not handled.
    bool handleMessage(FMessage* message) override;
    // Hands the timer to the controller's destroyTimer: it is gone when this returns.
    void stop();

private:
    CmObject* receiver_ = nullptr;
    int32_t userWord_ = 0;
    uint32_t period_ = kDefaultPeriod;
    uint32_t last_ = 0;
};

} // namespace lumetra
