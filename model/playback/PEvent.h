#pragma once
// Playback events: the light, reference-counted objects that the players make from the
// project tree for a window of time, and the time-ordered queue a track keeps them in
// until its outputs send them. Every playback event kind (MIDI, parameters, audio and
// video segments) derives from PEvent.
//
// This library sits right above the transport and below the model, so that the model,
// the devices, MIDI and audio can all use playback events without pulling in any UI.

#include "foundation/containers/CmIDLinkedList.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

class PEvent : public CmIDLink {
    LUMETRA_DECLARE_CLASS(PEvent, CmIDLink)
public:
    // Another event follows in the same part or list (set by the players).
    static constexpr uint16_t kFollowedFlag = 0x8;
    // The time is still in transport seconds and is converted to clock time before output.
    static constexpr uint16_t kTransportTimeFlag = 0x20;

    PEvent() = default;
    // A copy is a new, unqueued event with one reference that shares the source (retained);
    // its step counter and chase flag start at zero.
    PEvent(const PEvent& other);
    PEvent& operator=(const PEvent&) = delete;
    ~PEvent() override;

    CmObject* clone() const override { return new PEvent(*this); }
    // Playback events have no text form of their own.
    std::ostream& printOn(std::ostream& out) const override { return out; }

    // The count changes atomically: events are made on the timer thread and sent (and
    // dropped) on the output threads. The release that takes it from 1 deletes the event.
    void release() override;
    void retain() override;
    int32_t getRetainCount() const override { return retainCount_.load(std::memory_order_acquire); }
    // Takes a second reference only while the caller's is the one there is: a store hands an
    // event out again this way, in one step that no other taker can share.
    bool retainIfSole()
    {
        int32_t sole = 1;
        return retainCount_.compare_exchange_strong(sole, 2, std::memory_order_acq_rel, std::memory_order_relaxed);
    }
    // Whether the caller's reference and one other (a store's) are all there are.
    bool isPaired() const { return retainCount_.load(std::memory_order_acquire) == 2; }
    // Gives the caller's reference back to a store that holds the other: while those two
    // are all, nobody else can change the count (a store's taker waits for 1), so a plain
    // store does what a read-modify-write would. False, and nothing done, while another
    // holder keeps it.
    bool returnToStore()
    {
        if (!isPaired())
            return false;
        retainCount_.store(1, std::memory_order_release);
        return true;
    }

    virtual void setTime(double time) { time_ = time; }
    virtual double getTime() const { return time_; }
    virtual void setLength(double length) { length_ = length; }
    virtual double getLength() const { return length_; }
    // The length becomes t - time, but never negative.
    virtual void setEnd(double t);
    virtual double getEnd() const { return time_ + length_; }
    virtual void setOffset(double offset) { offset_ = offset; }
    virtual double getOffset() const { return offset_; }
    // Starts d later: the content starts later by the same amount.
    virtual void trimStart(double d);
    // Ends d earlier, never below a length of 0.
    virtual void trimEnd(double d);
    // With kTransportTimeFlag: a time that is not negative becomes the transport's clock
    // time for it; the flag is cleared either way.
    virtual void toClockTime();

    // What the event was produced for (a track connection or a part); not counted.
    CmObject* getOrigin() const { return origin_; }
    void setOrigin(CmObject* origin) { origin_ = origin; }
    // An object the event keeps alive while it refers to it; null allowed.
    CmObject* getSource() const { return source_; }
    void setSource(CmObject* source)
    {
        // Copies that keep their source (or none) are the common case on the playing threads.
        if (source != source_)
            replaceSource(source);
    }

    uint16_t getFlags() const { return flags_; }
    void setFlags(uint16_t flags) { flags_ = flags; }
    bool hasFlag(uint16_t flag) const { return (flags_ & flag) != 0; }
    void setFlag(uint16_t flag, bool on) { flags_ = on ? uint16_t(flags_ | flag) : uint16_t(flags_ & ~flag); }

    // 1 when a player made the event in a chase pass (restoring a state at a position).
    int32_t getChase() const { return chase_; }
    void setChase(int32_t chase) { chase_ = chase; }
    // Free for the queue that holds the event (a ramp keeps its steps left here).
    int32_t getCounter() const { return counter_; }
    void setCounter(int32_t counter) { counter_ = counter; }

    PEvent* getNextEvent() const { return static_cast<PEvent*>(getNext()); }
    PEvent* getPreviousEvent() const { return static_cast<PEvent*>(getPrevious()); }

private:
    void replaceSource(CmObject* source);

    int32_t counter_ = 0;
    CmObject* origin_ = nullptr;
    CmObject* source_ = nullptr;
    int32_t chase_ = 0;
    std::atomic<int32_t> retainCount_{1};
    uint16_t flags_ = 0;
    double time_ = -1.0;
    double length_ = 0.0;
    double offset_ = 0.0;
};

// A queue of playback events in ascending time; events of equal time keep the order in
// which they went in. The queue retains what it holds (shared mode) and takes no lock:
// its owner guards it. insertSorted is the only way in, so the generic add, remove, find
// and contains refuse.
class PEventQueue : public CmIDLinkedList {
    LUMETRA_DECLARE_CLASS(PEventQueue, CmIDLinkedList)
public:
    PEventQueue();
    // Only the mode is copied: an event is in one queue at a time.
    PEventQueue(const PEventQueue& other);
    PEventQueue& operator=(const PEventQueue&) = delete;

    CmObject* clone() const override { return new PEventQueue(*this); }

    // Links the event after the last one whose time is not later, walking from the tail,
    // so appending in time order costs one comparison. True; false only for null.
    bool insertSorted(PEvent* event);

    bool add(CmObject*) override { return false; }
    bool remove(const CmObject*) override { return false; }
    CmObject* find(const CmObject*) const override { return nullptr; }
    bool contains(const CmObject*) const override { return false; }

    PEvent* getFirstEvent() const { return static_cast<PEvent*>(getFirst()); }
    PEvent* getLastEvent() const { return static_cast<PEvent*>(getLast()); }

    // The class name, a blank and a line end, then every event's own text, head to tail.
    std::ostream& printOn(std::ostream& out) const override;
};

} // namespace lumetra
