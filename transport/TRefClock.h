#pragma once
// The reference clock of the transport: a linear map between clock time (the system's
// seconds) and transport time, through a clock origin, a time origin and a rate.
// Reference counted; the transport holds one reference.

#include "foundation/object/FShared.h"

#include <atomic>

namespace lumetra {

class TRefClock : public FThreadShared {
    LUMETRA_DECLARE_CLASS(TRefClock, FThreadShared)
public:
    TRefClock() = default;
    TRefClock(double clockOrigin, double timeOrigin, double rate = 1.0)
        : clockOrigin_(clockOrigin), timeOrigin_(timeOrigin), rate_(rate) {}
    TRefClock(const TRefClock& other)
        : FThreadShared(other), clockOrigin_(other.getClockOrigin()),
          timeOrigin_(other.getTimeOrigin()), rate_(other.getRate()) {}
    CmObject* clone() const override { return new TRefClock(*this); }

    // Each value is read and written whole from any thread; a reader that needs both
    // origins of one start takes the transport's tick lock.
    double getClockOrigin() const { return clockOrigin_.load(std::memory_order_relaxed); }
    void setClockOrigin(double seconds) { clockOrigin_.store(seconds, std::memory_order_relaxed); }
    double getTimeOrigin() const { return timeOrigin_.load(std::memory_order_relaxed); }
    void setTimeOrigin(double seconds) { timeOrigin_.store(seconds, std::memory_order_relaxed); }
    double getRate() const { return rate_.load(std::memory_order_relaxed); }
    // A rate of 0 or below, or not a number, is refused: the map could not be inverted.
    bool setRate(double rate);

    // clockOrigin + rate x (t - timeOrigin), and back.
    double toClockTime(double transportTime) const
    {
        return getClockOrigin() + getRate() * (transportTime - getTimeOrigin());
    }
    double toTransportTime(double clockTime) const
    {
        return getTimeOrigin() + (clockTime - getClockOrigin()) / getRate();
    }

private:
    std::atomic<double> clockOrigin_{0.0};
    std::atomic<double> timeOrigin_{0.0};
    std::atomic<double> rate_{1.0};
};

} // namespace lumetra
