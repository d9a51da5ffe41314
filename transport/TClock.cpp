/*
 * Has an object ticked at an interval by a timer that it is either given or makes for itself.
 * Starting goes through attachTimer, which settles who owns the timer, hands it the client and the
 * interval and then starts it; stopping keeps the timer for the next start. The transport's
 * variant passes tick, rest and wake on to its transport; while none is set, it ticks to no effect
 * and sleeps the plain interval.
 */
#include "transport/TClock.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/threads/FThread.h"
#include "transport/TGTransport.h"
#include "transport/TTimer.h"

#include <new>

namespace lumetra {

TClock::TClock(double intervalSeconds, bool running)
    : intervalTime_(gSecondsDomain, 0.0), interval_(intervalSeconds), running_(running)
{
}

TClock::~TClock()
{
    if (ownsTimer_)
        delete timer_;
}

bool TClock::attachTimer(TClock* client, TTimer* timer)
{
    // With no timer given, one from an earlier start is kept, owned or not, so starting again
    // after a stop makes no second timer.
    if (timer) {
        if (ownsTimer_ && timer_ != timer)
            delete timer_;
        timer_ = timer;
        ownsTimer_ = false;
    } else if (!timer_) {
        timer_ = new (std::nothrow) TTimer(client, client->getInterval());
        ownsTimer_ = timer_ != nullptr;
    }
    if (!timer_)
        return false;
    // Client and interval go in before the start, so that the first tick already finds them.
    timer_->setClient(client);
    timer_->setIntervalSeconds(client->getInterval());
    timer_->start();
    setRunning(true);
    return true;
}

bool TClock::start() { return attachTimer(this, nullptr); }

bool TClock::stop()
{
    if (timer_)
        timer_->stop();
    setRunning(false);
    return true;
}

void TClock::setInterval(double seconds)
{
    interval_ = seconds;
    if (timer_)
        timer_->setIntervalSeconds(seconds);
}

void TClock::setIntervalTime(const TTime& time)
{
    intervalTime_.setTime(time);
    setInterval(intervalTime_.convertInto(gSecondsDomain));
}

double TClock::getSystemSeconds() const { return timer_ ? timer_->getSystemSeconds() : 0.0; }

bool TClock::insertByPriority(TClock* clock)
{
    TClock* last = this;
    // The search begins behind the head, so the newcomer lands after it whatever its priority, and
    // a visited member has a previous_ to link to. Behind the head, members of priority 5 and 3
    // take a new 5 between them.
    for (TClock* member = next_; member; member = member->next_) {
        if (member->priority_ < clock->priority_) {
            clock->previous_ = member->previous_;
            clock->next_ = member;
            member->previous_->next_ = clock;
            member->previous_ = clock;
            return true;
        }
        last = member;
    }
    clock->previous_ = last;
    clock->next_ = nullptr;
    last->next_ = clock;
    return true;
}

void TClock::rest(int32_t intervalMilliseconds) { FThread::sleep(intervalMilliseconds); }

void TGTransportClock::tick()
{
    if (transport_)
        transport_->tick();
}

void TGTransportClock::rest(int32_t intervalMilliseconds)
{
    if (transport_)
        transport_->rest(intervalMilliseconds);
    else
        TClock::rest(intervalMilliseconds);
}

void TGTransportClock::wake()
{
    if (transport_)
        transport_->wakeTimer();
}

bool TGTransportClock::handleMessage(FMessage* message)
{
    if (message && message->is("UpdatePriority"))
        if (TTimer* timer = getTimer())
            timer->handleMessage(message);
    return true;
}

void registerClockClasses()
{
    const FClass& clock = registerClass<TClock>(CmObject::classRecord(), &createDefaultInstance<TClock>);
    registerClass<TGTransportClock>(&clock, &createDefaultInstance<TGTransportClock>);
}

} // namespace lumetra
