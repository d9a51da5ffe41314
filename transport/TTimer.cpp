/*
 * Ticks a client clock at an interval, from a thread that alternates between resting and ticking.
 * Starting raises running_ and then creates the thread; stopping clears the thread's pointer to
 * the timer, wakes it and waits for it to end; a new interval takes effect by doing both. The
 * newest timer is also kept in a global, through which an idle message causes an extra tick. The
 * client is held as a bare pointer and is not owned.
 */
#include "transport/TTimer.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/threads/FThread.h"
#include "transport/TClock.h"
#include "transport/TMonotonicClock.h"

namespace lumetra {

namespace {

std::atomic<TTimer*> gCurrentTimer{nullptr};

} // namespace

class TTimer::TimerThread : public FThread {
public:
    TimerThread(TTimer* timer, int32_t intervalMs) : timer_(timer), intervalMs_(intervalMs) {}

    const char* getName() const override { return "Timer"; }

    int32_t run() override
    {
        while (!isStopRequested()) {
            TTimer* timer = timer_.load(std::memory_order_acquire);
            TClock* client = timer ? timer->getClient() : nullptr;
            if (client)
                client->rest(intervalMs_);
            else
                FThread::sleep(intervalMs_);
            // Loaded again because a stop may have cleared it during the rest.
            timer = timer_.load(std::memory_order_acquire);
            if (timer && !isStopRequested())
                timer->tick();
        }
        return 0;
    }

    // Cleared before the join, so that a tick due after the stop request does nothing; the
    // client's rest ends too.
    void requestStop(TClock* client)
    {
        timer_.store(nullptr, std::memory_order_release);
        kill();
        // Woken after kill, so that the thread finds the stop request when its rest ends.
        if (client)
            client->wake();
    }

private:
    std::atomic<TTimer*> timer_;
    const int32_t intervalMs_;
};

TTimer::TTimer(TClock* client, double intervalSeconds) : interval_(intervalSeconds), client_(client)
{
    gCurrentTimer.store(this, std::memory_order_release);
}

TTimer::~TTimer()
{
    stop();
    TTimer* self = this;
    // Clears the slot only if it still names this timer, so destroying an older one leaves a newer
    // one current.
    gCurrentTimer.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

TTimer* TTimer::getCurrentTimer() { return gCurrentTimer.load(std::memory_order_acquire); }

int32_t TTimer::intervalMilliseconds(double intervalSeconds)
{
    double ms = intervalSeconds * 1000.0;
    // Negated so that NaN also gives 1. An interval of 0.0025 s is 2.5 ms and becomes 2; 0.0005 s
    // is raised to 1.
    if (!(ms >= 1.0))
        return 1;
    return ms >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(ms);
}

bool TTimer::handleMessage(FMessage* message)
{
    if (message && message->isID(kIdleMessage))
        if (TTimer* current = getCurrentTimer())
            current->tick();
    return true;
}

void TTimer::tick()
{
    if (!isRunning())
        return;
    if (TClock* client = getClient())
        client->tick();
}

bool TTimer::setClient(TClock* client)
{
    // Only the pointer changes: a pass already under way may still be using the old client, which
    // must outlive it.
    client_.store(client, std::memory_order_release);
    return true;
}

bool TTimer::start()
{
    if (isRunning())
        return true;
    stamp_ = 0.0;
    // Raised before the thread exists, since tick does nothing while it is false.
    running_.store(true, std::memory_order_release);
    // On a manual clock the test ticks the timer itself.
    if (!TMonotonicClock::current().drivesTimerThreads())
        return true;
    auto* thread = new TimerThread(this, intervalMilliseconds(interval_));
    // Round-robin priority 39; a refusal leaves the thread at normal priority.
    thread->setPriority(2);
    if (!thread->start(nullptr, "Timer")) {
        delete thread;
        running_.store(false, std::memory_order_release);
        return false;
    }
    thread_ = thread;
    return true;
}

bool TTimer::stop()
{
    if (!isRunning())
        return true;
    if (TimerThread* thread = thread_) {
        thread->requestStop(getClient());
        // Must not be reached on the Timer thread, for instance from a client's tick, since the
        // thread would wait for itself.
        thread->waitForExit();
        thread_ = nullptr;
        delete thread;
    }
    running_.store(false, std::memory_order_release);
    return true;
}

bool TTimer::setIntervalSeconds(double seconds)
{
    bool wasRunning = isRunning();
    stop();
    interval_ = seconds;
    if (wasRunning)
        start();
    return true;
}

double TTimer::getSystemSeconds() const
{
    return static_cast<double>(TMonotonicClock::current().nanoseconds()) / 1e9;
}

namespace {

CmObject* createTimer() { return new TTimer(nullptr, 0.02); }

} // namespace

void registerTimerClasses() { registerClass<TTimer>(CmObject::classRecord(), &createTimer); }

} // namespace lumetra
