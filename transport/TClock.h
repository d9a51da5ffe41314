#pragma once
// Clocks: what a timer ticks. A clock holds its interval, a running flag, a priority and
// its place in a chain of clocks; started without a timer it makes one and owns it. The
// transport's clock runs the transport's tick every 0.02 s.

#include "foundation/object/CmObject.h"
#include "transport/TTime.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

class TGTransport;
class TTimer;

class TClock : public CmObject {
    LUMETRA_DECLARE_CLASS(TClock, CmObject)
public:
    using TickHandler = void (TClock::*)();

    TClock() : TClock(0.0, false) {}
    TClock(double intervalSeconds, bool running);
    TClock(const TClock&) = delete;
    TClock& operator=(const TClock&) = delete;
    // Deletes the timer when the clock made it.
    ~TClock() override;
    CmObject* clone() const override { return nullptr; }

    // Runs on the timer's thread; does nothing here.
    virtual void tick() {}
    // The timer thread's sleep before its next tick: the interval here. A clock with nothing
    // due for longer may sleep longer; wake (from any thread) ends such a sleep at once.
    virtual void rest(int32_t intervalMilliseconds);
    virtual void wake() {}
    virtual TickHandler getTickHandler() const { return &TClock::tick; }
    // Called on the head of a chain ordered by descending priority: the clock goes in
    // front of the first member of lower priority, behind those of equal priority.
    virtual bool insertByPriority(TClock* clock);
    virtual bool query() { return false; }
    virtual bool start();
    virtual bool stop();
    virtual void setRunning(bool running) { running_.store(running, std::memory_order_release); }
    virtual bool isRunning() const { return running_.load(std::memory_order_acquire); }
    virtual void setInterval(double seconds);
    virtual double getInterval() const { return interval_; }
    virtual void setIntervalTime(const TTime& time);
    virtual void getIntervalTime(TTime& time) const { time.setTime(intervalTime_); }
    virtual void setPriority(int32_t priority) { priority_ = priority; }
    virtual int32_t getPriority() const { return priority_; }
    // The timer's system seconds; 0 without a timer.
    virtual double getSystemSeconds() const;

    // Ticks the client through the given timer (not owned), or through one of its own
    // when none is given, and starts it. False only when no timer could be had.
    bool attachTimer(TClock* client, TTimer* timer);
    TTimer* getTimer() const { return timer_; }
    bool ownsTimer() const { return ownsTimer_; }
    TClock* getNext() const { return next_; }
    TClock* getPrevious() const { return previous_; }

private:
    TClock* next_ = nullptr;
    TClock* previous_ = nullptr;
    TTimer* timer_ = nullptr;
    TTime intervalTime_;
    double interval_;
    std::atomic<bool> running_;
    bool ownsTimer_ = false;
    int32_t priority_ = 0;
};

class TGTransportClock : public TClock {
    LUMETRA_DECLARE_CLASS(TGTransportClock, TClock)
public:
    TGTransportClock() = default;
    TGTransportClock(double intervalSeconds, bool running) : TClock(intervalSeconds, running) {}
    // Ends its own timer's thread while this is still a whole transport clock, so the
    // thread never calls into a clock half destroyed.
    ~TGTransportClock() override
    {
        if (ownsTimer())
            stop();
    }

    void setTransport(TGTransport* transport) { transport_ = transport; }
    TGTransport* getTransport() const { return transport_; }
    void tick() override;
    void rest(int32_t intervalMilliseconds) override;
    void wake() override;
    // "UpdatePriority" goes on to the timer; every message answers true.
    bool handleMessage(FMessage* message) override;

private:
    TGTransport* transport_ = nullptr;
};

} // namespace lumetra
