#pragma once
// Removes a score event when the program is next idle: the score code cannot take an event
// out of its part while the element showing it is still being worked on, so a copy of the
// element's reference waits in the window's idle release queue and removes the event, without
// an undo step, when it is released.

#include "foundation/object/FShared.h"
#include "score/model/El.h"

namespace lumetra {

class ScoreFrameState;

class DeferredEventRemoval : public FShared {
public:
    explicit DeferredEventRemoval(const ScEventRef& ref) : ref_(ref) {}
    DeferredEventRemoval(const DeferredEventRemoval&) = delete;
    DeferredEventRemoval& operator=(const DeferredEventRemoval&) = delete;
    // Removes the event from the node that holds it, at once and without undo.
    ~DeferredEventRemoval() override;

    const ScEventRef& getRef() const { return ref_; }

    // Queues the removal of the reference's event in the frame's idle release queue.
    static void removeLater(const ScEventRef& ref, ScoreFrameState& frame);
    // The same through the run loop's release queue, for code that knows no window; false
    // (nothing queued, nothing removed) for a reference without an event or in a program
    // without a run loop.
    static bool removeLater(const ScEventRef& ref);
    // The run loop's release queue: takes over the reference and releases it when the program
    // is next idle. The program's window layer installs it; null removes it.
    using IdleRelease = void (*)(FShared* object);
    static void setIdleRelease(IdleRelease release);
    static bool hasIdleRelease();

private:
    ScEventRef ref_;
};

} // namespace lumetra
