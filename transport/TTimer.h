#pragma once
// The periodic timer: a thread named "Timer" sleeps for the interval and then ticks the
// timer's client clock. The sleep does not make up for the time the tick takes; the
// transport corrects for that against its reference clock. The client clock does the
// sleep (TClock::rest), so that a clock with nothing due may sleep longer until woken.

#include "foundation/object/CmObject.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

class TClock;

class TTimer : public CmObject {
    LUMETRA_DECLARE_CLASS(TTimer, CmObject)
public:
    // The identifier of the idle message, which ticks the current timer at once.
    static constexpr uint32_t kIdleMessage = 1000;

    explicit TTimer(TClock* client = nullptr, double intervalSeconds = 0.02);
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;
    // Stops the timer.
    ~TTimer() override;
    CmObject* clone() const override { return nullptr; }

    bool handleMessage(FMessage* message) override;
    // Ticks the client when the timer runs and has one.
    virtual void tick();
    virtual bool setClient(TClock* client);
    // Starting a running timer and stopping a stopped one do nothing; both answer true.
    virtual bool start();
    // Waits for the thread to end: the caller must not hold a lock that the tick takes.
    virtual bool stop();
    virtual bool setStamp(double) { return false; }
    // Stops, stores the interval and starts again when the timer was running.
    virtual bool setIntervalSeconds(double seconds);
    virtual double getInterval() const { return interval_; }
    virtual double getReserved() const { return 0.0; }
    virtual double getStamp() const { return stamp_; }
    // The installed monotonic clock in seconds.
    virtual double getSystemSeconds() const;

    bool isRunning() const { return running_.load(std::memory_order_acquire); }
    TClock* getClient() const { return client_.load(std::memory_order_acquire); }
    // Whether a "Timer" thread runs for this timer now.
    bool hasThread() const { return thread_ != nullptr; }

    // The thread's sleep: the integer part of interval x 1000, at least 1 ms so that a
    // zero interval cannot spin at real-time priority.
    static int32_t intervalMilliseconds(double intervalSeconds);
    // The most recently made timer that still exists, or null.
    static TTimer* getCurrentTimer();

private:
    class TimerThread;

    double stamp_ = 0.0;
    double interval_;
    std::atomic<TClock*> client_;
    TimerThread* thread_ = nullptr;
    std::atomic<bool> running_{false};
};

} // namespace lumetra
