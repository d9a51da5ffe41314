#pragma once
// The reference clock of the transport: a linear map between clock time (the system's
// seconds) and transport time, through a clock origin, a time origin and a rate.
// Reference counted; the transport holds one reference.
//
// The transport writes it on the main thread and its timer thread, the engine reads it
// on the audio thread. The three values are published together under a sequence count
// (a seqlock): a reader never sees the origins of one start with the rate or origin of
// another, and a read takes no lock, allocates nothing and never waits on a writer that
// is not in the middle of its few stores. Writers are serialised among themselves by
// the same count.

#include "foundation/object/FShared.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

class TRefClock : public FThreadShared {
    LUMETRA_DECLARE_CLASS(TRefClock, FThreadShared)
public:
    // One consistent reading of the three values.
    struct Snapshot {
        double clockOrigin = 0.0;
        double timeOrigin = 0.0;
        double rate = 1.0;

        // clockOrigin + rate x (t - timeOrigin), and back.
        double toClockTime(double transportTime) const { return clockOrigin + rate * (transportTime - timeOrigin); }
        double toTransportTime(double clockTime) const { return timeOrigin + (clockTime - clockOrigin) / rate; }
    };

    // Both origins 0, rate 1.
    TRefClock() = default;
    // A rate that setRate would refuse becomes 1.
    TRefClock(double clockOrigin, double timeOrigin, double rate = 1.0);
    // The other's three values, as one reading.
    TRefClock(const TRefClock& other);
    TRefClock& operator=(const TRefClock&) = delete;
    CmObject* clone() const override { return new TRefClock(*this); }

    Snapshot getSnapshot() const;

    double getClockOrigin() const { return getSnapshot().clockOrigin; }
    void setClockOrigin(double seconds);
    double getTimeOrigin() const { return getSnapshot().timeOrigin; }
    void setTimeOrigin(double seconds);
    // Both origins in one publication: a start or a locate moves them together.
    void setOrigins(double clockOrigin, double timeOrigin);
    double getRate() const { return getSnapshot().rate; }
    // A rate of 0 or below, infinite or not a number is refused and the old one kept: the
    // map could not be inverted.
    bool setRate(double rate);
    // The map from `clockTime` on at `rate`, through where it stands at that moment, in one
    // publication: the time does not jump. Refused (false) when another writer changed the
    // map since `seen` was read (a start or locate is not undone by a follower), or for a
    // rate that setRate refuses.
    bool rebase(double clockTime, double rate, const Snapshot& seen);

    // The seconds a clock line has moved in all (read from any thread; it takes no lock).
    using LineMoves = double (*)();
    // From here on the clock origin moves with that line (none: it stays), so that the map
    // keeps to the frames of a device whose host times the line gives when the line moves.
    // The map itself does not jump here.
    void followLine(LineMoves moves);

    double toClockTime(double transportTime) const { return getSnapshot().toClockTime(transportTime); }
    double toTransportTime(double clockTime) const { return getSnapshot().toTransportTime(clockTime); }

private:
    static bool isValidRate(double rate);
    // Changes the published values in place; fn gets a Snapshot& to edit.
    template <typename Fn> void publish(Fn&& fn);

    // Odd while a writer is storing.
    std::atomic<uint32_t> sequence_{0};
    std::atomic<double> clockOrigin_{0.0};
    std::atomic<double> timeOrigin_{0.0};
    std::atomic<double> rate_{1.0};
    // The line followed, and where it stood as the origin was last written.
    std::atomic<LineMoves> line_{nullptr};
    std::atomic<double> lineBase_{0.0};
};

} // namespace lumetra
