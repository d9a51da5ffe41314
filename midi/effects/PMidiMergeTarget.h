#pragma once
// What the effect chains consult while MIDI is merged offline into a part: one target is
// installed program-wide for the merge's duration. Insert effects then pass events through
// unprocessed unless the merge includes inserts, send effects get events only when it
// includes sends, and the outputs of channels and sends hand what they would send to a
// port or instrument to the target instead (an effect's input still gets its events).
// Live input is never collected.
//
// The merge runs on the main thread and steps the MIDI player itself, so the target is
// consulted on that thread only.

#include <atomic>

namespace lumetra {

class PEvent;
class PMidiEffectHost;

class PMidiMergeTarget {
public:
    virtual bool isMerging() const = 0;
    virtual bool includesInserts() const = 0;
    virtual bool includesSends() const = 0;
    // Keeps a reference of its own; the caller keeps its event.
    virtual void collect(PEvent* event) = 0;
    // A channel whose output and sends the merge neither collects nor hands on.
    virtual bool excludes(const PMidiEffectHost* host) const
    {
        (void)host;
        return false;
    }

    // The target merging now; none otherwise. Every node of every chain asks it for every
    // event, so the common answer (nothing installed) costs one load.
    static PMidiMergeTarget* merging()
    {
        PMidiMergeTarget* target = installed_.load(std::memory_order_acquire);
        return target && target->isMerging() ? target : nullptr;
    }
    static void install(PMidiMergeTarget* target) { installed_.store(target, std::memory_order_release); }

protected:
    ~PMidiMergeTarget() = default;

private:
    static std::atomic<PMidiMergeTarget*> installed_;
};

} // namespace lumetra
