#pragma once
// The data node whose events live in an array kept in start order, so that an event is
// reached by index and found by binary search on its start: for sequences read far more
// often than they change (the tempo track). The array also links its events into a list
// through their own links, so neighbours are reachable without the array.

#include "foundation/containers/CmArray.h"
#include "foundation/containers/CmIDLinkedList.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"

namespace lumetra {

class MEvent;

class MEventArray : public CmOrderedArray {
    LUMETRA_DECLARE_CLASS(MEventArray, CmOrderedArray)
public:
    static constexpr int32_t kGrowthStep = 10;

    // Capacity 0, growth step 10, ownership none.
    MEventArray();
    // Empty, with the other's growth step: events are linked into one list at a time, so
    // copies are made by the node.
    MEventArray(const MEventArray& other);
    ~MEventArray() override;
    CmObject* clone() const override { return new MEventArray(*this); }

    // After every event whose start is not later, in array and list alike. Refuses what is
    // no event and an event already linked (into this array or elsewhere), since linking
    // it again would break both lists.
    bool add(CmObject* element) override;
    // Unlinks the event as well.
    bool removeAt(int32_t index) override;
    void removeAll() override;

    MEvent* eventAt(int32_t index) const;
    MEvent* firstEvent() const;
    MEvent* lastEvent() const;
    const CmIDLinkedList& getList() const { return list_; }

    // int32 count, then each event as a remembered object.
    bool write(FArchive& archive) override;
    // int32 count (bounded by the bytes that remain), then up to that many events read as
    // "MEvent"; stops at the first that fails. What was read is sorted stably by start.
    // The array must be empty.
    bool read(FArchive& archive) override;
    // The object list "Events".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    CmIDLinkedList list_;
};

class MArrayNode : public MDataNode {
    LUMETRA_DECLARE_CLASS(MArrayNode, MDataNode)
public:
    explicit MArrayNode(const char* name = nullptr);
    // Name, root, domain and highest priority; every event cloned in order.
    MArrayNode(const MArrayNode& source);
    // Releases every event still held.
    ~MArrayNode() override;

    CmObject* clone() const override { return new MArrayNode(*this); }
    std::ostream& printOn(std::ostream& out) const override;
    // The data node part, then the events (MEventArray).
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    bool handleMessage(FMessage*) override { return false; }

    int32_t getEventCount() const override { return events_.getCount(); }
    // Under the root's read lock.
    MEvent* getEvent(int32_t index) const override;
    MAccessor* createAccessor(int32_t mode) override;
    bool activate() override { return true; }
    bool deactivate() override { return true; }
    // Under the root's write lock; neither records a changed range.
    bool removeEvent(MEvent* event) override;
    bool addEvent(MEvent* event) override;
    bool insertEvent(MEvent* event) { return addEvent(event); }
    int32_t nextPriority() override;
    // A pending changed range goes to the root as one deferred change (hint 1).
    virtual void flushChanges();

    // The index of that very event; -1 when it is not held.
    int32_t indexOf(const MEvent* event) const;
    int32_t getHighestPriority() const { return highestPriority_; }
    // Counts every insertion and removal, so that a reader of the node can tell whether
    // anything changed since it looked.
    uint32_t getModificationCount() const { return modifications_; }
    MEventArray& getEvents() { return events_; }
    const MEventArray& getEvents() const { return events_; }

private:
    friend class MArrayAccessor;
    // Owner and highest priority after a read.
    void afterRead();
    void adopt(MEvent* event);
    void dropEvents();

    int32_t highestPriority_ = 0;
    uint32_t modifications_ = 0;
    MEventArray events_;
};

class MArrayAccessor : public MAccessor {
    LUMETRA_DECLARE_CLASS(MArrayAccessor, MAccessor)
public:
    // Mode 0 holds the root's read lock and mode 1 its write lock for the accessor's
    // life; other modes lock nothing. No lock without a root.
    MArrayAccessor(MArrayNode* node = nullptr, int32_t mode = kRead);
    // Takes its mode's lock again, so that each copy gives back its own.
    MArrayAccessor(const MArrayAccessor& other);
    // Mode 1 gives back the write lock, then flushes the node's changes.
    ~MArrayAccessor() override;

    CmObject* clone() const override { return new MArrayAccessor(*this); }

    bool isDone() const override;
    MEvent* next() override;
    MEvent* previous() override;
    MEvent* current() const override;
    void setCurrent(MEvent* event) override { seek(event); }
    void first() override;
    void last() override;
    void seekTime(double t) override;
    bool removeCurrent() override;
    bool remove(MEvent* event) override;
    bool insert(MEvent* event) override;
    bool contains(MEvent* event) const override;
    int32_t indexOf(MEvent* event) const override;
    MEvent* at(int32_t index) const override;
    int32_t count() const override;
    bool removeAll() override;

    // From index 0 forward to that very event, or past the end.
    void seek(MEvent* event);
    // As given, unchecked.
    void setPosition(int32_t index) { position_ = index; }
    int32_t getPosition() const { return position_; }
    MArrayNode* getNode() const { return node_; }

protected:
    // Takes the event at the index out with the accessor's bookkeeping.
    bool removeAtIndex(int32_t index);

private:
    void lock();
    void unlock();

    MArrayNode* node_;
    int32_t position_ = -1;
};

} // namespace lumetra
