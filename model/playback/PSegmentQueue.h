#pragma once
// The segment queue: what a track's output reads its playback segments through. It hands
// out what it queued first, then asks its source; the track kinds' own forms (audio, video)
// add what they do with a segment on the way.
#include "foundation/containers/CmIDLinkedList.h"

namespace lumetra {

class PEvent;

// What hands out a track's playback segments one after the other.
class PSegmentSource {
public:
    virtual ~PSegmentSource() = default;
    // The next segment (one reference for the caller), or none.
    virtual PEvent* nextSegment(PEvent* request) = 0;
};

class PSegmentQueue {
public:
    // The source is not owned and may be none (the queue then answers only what it holds).
    explicit PSegmentQueue(PSegmentSource* owner = nullptr);
    PSegmentQueue(const PSegmentQueue&) = delete;
    PSegmentQueue& operator=(const PSegmentQueue&) = delete;
    virtual ~PSegmentQueue();

    // The held segment, else the first queued one, else the source's next; one reference
    // for the caller.
    virtual PEvent* next(PEvent* request);
    // Drops what is queued and held; the time goes back to -1.0.
    virtual void reset();

    // Appended after what is queued; the queue takes the caller's reference.
    void enqueue(PEvent* segment);
    // Answered by the next call before anything queued; the queue takes the caller's
    // reference and releases one held before.
    void hold(PEvent* segment);
    PEvent* getHeld() const { return held_; }
    int32_t getQueuedCount() const { return queued_.getCount(); }
    PSegmentSource* getOwner() const { return owner_; }
    void setOwner(PSegmentSource* owner) { owner_ = owner; }
    double getTime() const { return time_; }
    void setTime(double time) { time_ = time; }

private:
    PEvent* held_ = nullptr; // one reference, or none
    CmIDLinkedList queued_; // owning
    PSegmentSource* owner_ = nullptr;
    double time_ = -1.0;
};

} // namespace lumetra
