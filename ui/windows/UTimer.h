#pragma once
// A timer of the controller: an idle receiver that, at the first idle pass after its
// interval has passed, has the controller send message 1001 ("Timer" = the timer) to its
// receiver. Made by UController::createTimer and given back with releaseTimer.

#include <cstdint>

#include "foundation/object/FShared.h"

namespace lumetra {

class UTimer : public FShared {
    LUMETRA_DECLARE_CLASS(UTimer, FShared)
public:
    // The receiver is not retained.
    UTimer(CmObject* receiver, int32_t value, int32_t interval);

    CmObject* getReceiver() const { return receiver_; }
    void setReceiver(CmObject* receiver) { receiver_ = receiver; }
    int32_t getValue() const { return value_; }
    int32_t getInterval() const { return interval_; }
    void setInterval(int32_t ms) { interval_ = ms; }

    // Message 1000: fires when the interval has passed since the last time.
    bool handleMessage(FMessage* message) override;

private:
    CmObject* receiver_;
    int32_t value_;
    int32_t interval_;
    int32_t last_;
};

} // namespace lumetra
