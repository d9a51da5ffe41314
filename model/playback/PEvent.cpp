/*
 * Timed playback events that share a reference-counted source object, and a queue that keeps them
 * in time order. Trimming changes only an event's time, length and offset, never its source. A
 * time flagged as transport time is converted to clock seconds at most once, since the conversion
 * clears the flag. Sorted insertion compares the times as they stand, so events in one queue need
 * the same time base.
 */
#include "model/playback/PEvent.h"

#include "foundation/object/FClass.h"
#include "transport/TGTransport.h"

#include <ostream>

namespace lumetra {

// --- PEvent ------------------------------------------------------------------------------

PEvent::PEvent(const PEvent& other)
    : CmIDLink(other),
      origin_(other.origin_),
      source_(other.source_),
      flags_(other.flags_),
      time_(other.time_),
      length_(other.length_),
      offset_(other.offset_)
{
    // The copy takes its own reference, which its destructor gives back.
    if (source_)
        source_->retain();
}

PEvent::~PEvent()
{
    if (source_)
        source_->release();
}

void PEvent::retain() { retainCount_.fetch_add(1, std::memory_order_relaxed); }

void PEvent::release()
{
    // Acquire-release, so that the thread that deletes sees every write made by the
    // threads that dropped their references before it.
    if (retainCount_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void PEvent::replaceSource(CmObject* source)
{
    // Retained before the old source is released, so passing the current source again can't delete
    // it in between.
    if (source)
        source->retain();
    CmObject* old = source_;
    source_ = source;
    if (old)
        old->release();
}

void PEvent::setEnd(double t)
{
    length_ = t - time_;
    // An end before the start gives an empty event, not a negative length.
    if (length_ < 0.0)
        length_ = 0.0;
}

void PEvent::trimStart(double d)
{
    // The end stays put: time 10, length 4, offset 0 trimmed by 1 become 11, 3 and 1.
    time_ += d;
    length_ -= d;
    offset_ += d;
}

void PEvent::trimEnd(double d)
{
    length_ -= d;
    if (length_ < 0.0)
        length_ = 0.0;
}

void PEvent::toClockTime()
{
    if (!hasFlag(kTransportTimeFlag))
        return;
    // A negative time keeps its value but still loses the flag.
    if (time_ >= 0.0)
        time_ = gTransport().toClockSeconds(time_);
    setFlag(kTransportTimeFlag, false);
}

// --- PEventQueue -------------------------------------------------------------------------

PEventQueue::PEventQueue() { setOwnershipMode(kModeShared); }

PEventQueue::PEventQueue(const PEventQueue& other) : CmIDLinkedList(other)
{
    setOwnershipMode(kModeShared);
}

bool PEventQueue::insertSorted(PEvent* event)
{
    if (!event)
        return false;
    const double time = event->getTime();
    // Searched from the back, so equal times keep their arrival order: a new 5 in 3, 5, 8 lands
    // after the queued 5.
    for (PEvent* queued = getLastEvent(); queued; queued = queued->getPreviousEvent()) {
        if (queued->getTime() <= time)
            return insertAfter(queued, event);
    }
    // The queue is empty or every queued event is later.
    return addFirst(event);
}

std::ostream& PEventQueue::printOn(std::ostream& out) const
{
    out << getClassName() << " \n";
    for (PEvent* event = getFirstEvent(); event; event = event->getNextEvent())
        event->printOn(out);
    return out;
}

void registerPlaybackEventClasses()
{
    registerClass<PEvent>(CmIDLink::classRecord(), &createDefaultInstance<PEvent>);
    registerClass<PEventQueue>(CmIDLinkedList::classRecord(), &createDefaultInstance<PEventQueue>);
}

} // namespace lumetra
