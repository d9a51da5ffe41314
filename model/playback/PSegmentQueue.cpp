/*
 * The held slot and the list each own one reference per segment, and handing a segment out passes
 * that reference on without a retain.
 */
#include "model/playback/PSegmentQueue.h"

#include "model/playback/PEvent.h"

namespace lumetra {

PSegmentQueue::PSegmentQueue(PSegmentSource* owner) : owner_(owner)
{
    queued_.setOwnershipMode(CmContainer::kModeOwned);
}

PSegmentQueue::~PSegmentQueue() { reset(); }

PEvent* PSegmentQueue::next(PEvent* request)
{
    if (PEvent* held = held_) {
        // Cleared because the reference now belongs to the caller; left set, reset would release
        // it again.
        held_ = nullptr;
        return held;
    }
    if (CmIDLink* first = queued_.removeFirst())
        return static_cast<PEvent*>(first);
    return owner_ ? owner_->nextSegment(request) : nullptr;
}

void PSegmentQueue::reset()
{
    queued_.removeAll();
    if (held_) {
        held_->release();
        held_ = nullptr;
    }
    time_ = -1.0;
}

void PSegmentQueue::hold(PEvent* segment)
{
    if (held_)
        held_->release();
    held_ = segment;
}

void PSegmentQueue::enqueue(PEvent* segment)
{
    if (segment)
        queued_.add(segment);
}

} // namespace lumetra
