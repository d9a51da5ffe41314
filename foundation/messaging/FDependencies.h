#pragma once
// The process-wide table of dependents: every (object, dependent) pair of the process and
// the queue of changes whose announcement was deferred. Objects hold nothing for this;
// CmObject's dependent and change operations forward here.

#include "foundation/object/CmObject.h"

#include <cstdint>

namespace lumetra {

class FDependencies : public CmObject {
    LUMETRA_DECLARE_CLASS(FDependencies, CmObject)
public:
    static constexpr int32_t kBucketCount = 256;
    // Dependents copied on the stack per notification; more go to the heap.
    static constexpr int32_t kStackDependents = 500;

    // A table of its own (tests); the program uses getTable.
    FDependencies();
    FDependencies(const FDependencies&) = delete;
    FDependencies& operator=(const FDependencies&) = delete;
    ~FDependencies() override;

    // The process-wide table, made on first use and kept until exit.
    static FDependencies& getTable();

    using CmObject::addDependent;
    using CmObject::removeDependent;

    // Adds the pair behind the object's pairs; a pair may be present more than once.
    // False when either is null.
    bool addDependent(CmObject* object, CmObject* dependent);
    // With both: removes every such pair, and the object's queued change when it has no
    // pair left. Null object: the dependent leaves every object (queued changes stay).
    // Null dependent: every pair of the object and its queued change go. False when both
    // are null. A removal on another thread than a notification in flight that may still
    // call the dependent waits for that notification to end, so the dependent can be
    // destroyed afterwards; a thread inside a notification does not wait.
    bool removeDependent(CmObject* object, CmObject* dependent);
    // Calls update(object, hint) on each dependent of the object now, in the order they
    // were added, without the lock held. False when the object is null or has none.
    bool notify(CmObject* object, int32_t hint);
    // Queues a change of the object; the first hint queued wins. An object without
    // dependents hears its didChange at once instead.
    void defer(CmObject* object, int32_t hint);
    // Drops the object's queued change.
    void cancelDeferred(CmObject* object);
    // An object's end: notify(object, hint), then every pair of the object and its queued
    // change go, as those three calls do; an object nobody depends on costs one look.
    void announceEnd(CmObject* object, int32_t hint);
    // Announces the object's queued change now, or with null every queued change,
    // including those queued while the flush runs. didChange follows a notification that
    // reached dependents.
    void flushDeferred(CmObject* object);

    // The table's own deferred change does nothing.
    void deferChanged(int32_t) override {}

    // Diagnostics.
    int32_t countDependents(const CmObject* object) const;
    bool isDeferred(const CmObject* object) const;
    int32_t getDeferredCount() const;

    // The bucket of an object's pairs.
    static int32_t bucketOf(const CmObject* object)
    {
        return static_cast<int32_t>((reinterpret_cast<uintptr_t>(object) >> 12) % kBucketCount);
    }

private:
    struct State;
    State* state_;
};

} // namespace lumetra
