#include "model/playback/PRampQueue.h"

#include "foundation/object/FClass.h"
#include "model/playback/PParamEvent.h"

#include <cmath>
#include <limits>

namespace lumetra {

bool PRampQueue::setResolution(float valueResolution, double minimumInterval)
{
    // A zero interval would make a ramp of unbounded steps; a negative resolution would
    // send nothing after the first step.
    if (!(valueResolution >= 0.0f) || !(minimumInterval > 0.0) || !std::isfinite(minimumInterval))
        return false;
    valueResolution_ = valueResolution;
    minimumInterval_ = minimumInterval;
    return true;
}

void PRampQueue::removeParameter(int32_t parameter)
{
    PEvent* event = getFirstEvent();
    while (event) {
        PEvent* following = event->getNextEvent();
        auto* param = dynamic_cast<PParamEvent*>(event);
        if (param && param->getTag() == parameter)
            unlink(event);
        event = following;
    }
}

void PRampQueue::addRamp(PParamEvent* event)
{
    if (!event)
        return;
    const double length = event->getLength();
    if (length > 0.0) {
        const float endValue = event->getTarget();
        const float diff = endValue - event->getValue();
        event->setEndValue(endValue);
        if (diff == 0.0f) {
            event->setLength(0.0);
        } else {
            double interval = length * double(valueResolution_) / std::fabs(double(diff));
            if (!(interval >= minimumInterval_))
                interval = minimumInterval_;
            // Bounded so that absurd lengths cannot overflow the step counter.
            const double most = double(std::numeric_limits<int32_t>::max() - 1);
            double count = std::floor(1.0 + length / interval);
            if (!(count <= most))
                count = most;
            int32_t steps = int32_t(count);
            const double step = length / steps;
            // The step and the increment stay those of n steps; only the count drops
            // when n steps would overrun the length.
            const float increment = diff / float(steps);
            if (step * steps > length && steps > 1)
                --steps;
            event->setLength(step);
            event->setTarget(increment);
            event->setCounter(steps);
        }
    }
    event->setOffset(-1.0);
    insertSorted(event);
}

void PRampQueue::clear(PEventRetirer* retirer)
{
    if (!retirer) {
        removeAll();
        return;
    }
    while (CmIDLink* link = removeFirst())
        retirer->retire(static_cast<PEvent*>(link));
}

void PRampQueue::dispatchUntil(PParamReceiver& receiver, double time, PEventRetirer* retirer)
{
    // The head leaves for good: to the retirer with the queue's reference, or released.
    auto done = [this, retirer](PEvent* head) {
        if (!retirer) {
            unlink(head);
            return;
        }
        removeFirst();
        retirer->retire(head);
    };
    while (PEvent* head = getFirstEvent()) {
        if (!(head->getTime() < time))
            break;
        auto* event = dynamic_cast<PParamEvent*>(head);
        if (!event) {
            // Nothing but parameter events belongs here; a stray one is dropped.
            done(head);
            continue;
        }
        if (event->getLength() > 0.0) {
            const double last = event->getOffset();
            const float value = event->getValue();
            // Steps left 0: the final step, which lands on the end value and is always
            // sent unless that very value went out last.
            const bool final = event->getCounter() <= 0;
            const bool skip = last >= 0.0 && (final ? double(value) == last
                                                    : std::fabs(double(value) - last) <= valueResolution_);
            if (!skip) {
                receiver.setParameter(event->getTime(), value, event->getTag());
                event->setOffset(value);
            }
            if (final) {
                done(event);
                continue;
            }
            event->setTime(event->getTime() + event->getLength());
            event->setCounter(event->getCounter() - 1);
            event->setValue(event->getCounter() > 0 ? value + event->getTarget() : event->getEndValue());
            // Out and back in order with the queue's own reference: nothing is released.
            removeFirst();
            insertSorted(event);
            event->release();
        } else {
            receiver.setParameter(event->getTime(), event->getValue(), event->getTag());
            done(event);
        }
    }
}

void registerRampQueueClasses()
{
    registerClass<PRampQueue>(PEventQueue::classRecord(), &createDefaultInstance<PRampQueue>);
}

} // namespace lumetra
