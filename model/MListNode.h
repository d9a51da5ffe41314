#pragma once
// The data node whose content is a list of child events in start order, with a position
// index (runs of up to 32 consecutive events, each holding its members and their starts)
// for fast time searches, inserts and removals in long lists, and the accessor that walks,
// searches and edits the list under the root's reader/writer lock.

#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MEventList.h"

#include <memory>
#include <mutex>
#include <vector>

namespace lumetra {

class MEventOperations;

class MListNode : public MDataNode {
    LUMETRA_DECLARE_CLASS(MListNode, MDataNode)
public:
    // Lists of more than kIndexStep events keep an index; a rebuild starts a run every
    // kIndexSpacing events, and a run that grows to twice that is split.
    static constexpr int32_t kIndexStep = 200;
    static constexpr int32_t kIndexSpacing = 16;

    explicit MListNode(const char* name = nullptr, bool keepIndex = true);
    // With a copier the copier fills the new list (which keeps no references); without
    // one every event is cloned.
    MListNode(const MListNode& source, MEventOperations* copier);
    MListNode(const MListNode& source) : MListNode(source, nullptr) {}
    // Every event still in the list is released once.
    ~MListNode() override;

    CmObject* clone() const override { return new MListNode(*this, nullptr); }
    std::ostream& printOn(std::ostream& out) const override;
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
    // Under the root's write lock.
    bool removeEvent(MEvent* event) override;
    bool addEvent(MEvent* event) override;
    // addEvent for each of a batch, in one section: an event that starts no earlier than the
    // list's last is appended, any other is placed by its start; the index is made again
    // when it is next needed. Answers how many went in (an event already in a list does not).
    int32_t addEvents(const std::vector<MEvent*>& events);
    int32_t nextPriority() override { return ++highestPriority_; }
    // A pending change goes to the root as one deferred change (hint 1).
    virtual void notifyIfChanged();

    // Runs of 16 events, for lists of more than 200 events; inserts and removals through
    // the node keep it, a change made to the list itself marks it stale. Left empty and
    // stale while the first event that shows the node is being recorded. Readers on
    // several threads may ask at once, so the index has a lock of its own, taken inside
    // the root's section.
    void rebuildIndex();
    // The first event of each run, the list's first event first.
    std::vector<MEvent*> getIndex() const;
    int32_t getHighestPriority() const { return highestPriority_; }
    MEventList& getEventList() { return events_; }
    const MEventList& getEventList() const { return events_; }

protected:
    // Whether a stored event may be part of this list; a read that meets one that may not
    // fails.
    virtual bool admits(const MEvent*) const { return true; }
    // Releases every event of the list once.
    void dropEvents();

private:
    friend class MListAccessor;
    struct Run;
    // Where an event of a given start goes: the run and the place in it, and the members
    // before and after that place (none at either end of the list).
    struct Place {
        size_t run = 0;
        int32_t at = 0;
        MEvent* before = nullptr;
        MEvent* after = nullptr;
    };
    bool admitsAll() const;
    // The list changed: change flag 8 is set.
    void listChanged();
    // Inserts in start order, halving over the runs' kept starts to the place.
    bool insertEvent(MEvent* event);
    // Right after `at`, a member (at the front for none), whatever the starts say.
    bool insertEventAfter(MEvent* at, MEvent* event);
    // Whether the event is in the list: its parent node, else the index when it is
    // current, else a walk.
    bool holds(const MEvent* event) const;
    // Before a member leaves the list: its run loses it.
    void forgetEvent(const MEvent* event);
    // The run of a member (-1 when the index does not know it), and its place in the run.
    int32_t runOf(const MEvent* event, int32_t* place) const;
    int32_t findInRuns(const MEvent* event, int32_t* place) const;
    // The first run whose first event starts after t (the run count when none does).
    size_t runAfter(double t) const;
    // The place for an event starting at t by the kept starts; false when the members
    // around it say otherwise (a start changed in place).
    bool placeFor(double t, Place* place) const;
    // Takes every member's start again; whether one had changed.
    bool refreshStarts() const;
    void addToRun(size_t run, int32_t at, MEvent* event);
    void splitRun(size_t run);
    bool indexCurrent() const;
    // Parent node, root and priority of an event that entered the list.
    void adoptEvent(MEvent* event);
    void afterRead();
    void clearIndex();
    void rebuildIndexLocked();
    // The index entry a seek to t starts from, rebuilding a stale index first; none
    // without an index or for t at or below 0.
    MEvent* indexEntryFor(double t);

    int32_t highestPriority_ = 0;
    MEventList events_;
    // The runs in list order. A run keeps the starts its members had when last seen,
    // so that the halving visits no event; the members around the place found are
    // checked, and every start is taken again when they disagree.
    std::vector<std::unique_ptr<Run>> runs_;
    // The kept start of each run's first member.
    mutable std::vector<double> starts_;
    mutable std::mutex indexLock_;
};

class MListAccessor : public MAccessor {
    LUMETRA_DECLARE_CLASS(MListAccessor, MAccessor)
public:
    // Mode 0 holds the root's read lock and mode 1 its write lock for the accessor's
    // life; other modes lock nothing. No lock without a root.
    MListAccessor(MListNode* node = nullptr, int32_t mode = kRead);
    // Takes its mode's lock again, so that each copy gives back its own.
    MListAccessor(const MListAccessor& other);
    // A write accessor gives back the lock, then posts the node's change.
    ~MListAccessor() override;

    CmObject* clone() const override { return new MListAccessor(*this); }

    bool isDone() const override { return position_ == nullptr; }
    MEvent* next() override;
    MEvent* previous() override;
    MEvent* current() const override { return position_; }
    void setCurrent(MEvent* event) override { position_ = event; }
    void first() override;
    void last() override;
    // Starts from the position index when it has more than one entry and t > 0.
    void seekTime(double t) override;
    bool removeCurrent() override;
    bool remove(MEvent* event) override;
    bool insert(MEvent* event) override;
    // Puts an event back right after `at` (at the front for none), where it was before a
    // removal, so that events of equal starts keep their order; false when `at` is not a
    // member or the event is in a list.
    virtual bool insertAfter(MEvent* at, MEvent* event);
    bool contains(MEvent* event) const override;
    int32_t indexOf(MEvent* event) const override;
    MEvent* at(int32_t index) const override;
    int32_t count() const override;
    bool removeAll() override;

    MListNode* getNode() const { return node_; }

private:
    void lock();
    void unlock();

    MListNode* node_;
    MEvent* position_ = nullptr;
};

} // namespace lumetra
