#pragma once
// The way into the events of a data node: iteration with an optional filter, insertion
// and removal with the node's change bookkeeping, and two time searches built on the
// iteration. A plain accessor is always empty; the node kinds supply the real ones.

#include <memory>
#include <vector>

#include "foundation/object/FShared.h"

namespace lumetra {

class MEvent;
class MEventFilter;

class MAccessor : public FShared {
    LUMETRA_DECLARE_CLASS(MAccessor, FShared)
public:
    enum : int32_t { kRead = 0, kWrite = 1 };

    explicit MAccessor(int32_t mode = kRead) : mode_(mode) {}
    MAccessor(const MAccessor& other)
        : FShared(other), mode_(other.mode_), filter_(other.filter_), ownedFilters_(other.ownedFilters_)
    {
    }

    CmObject* clone() const override { return new MAccessor(*this); }

    virtual bool isDone() const { return true; }
    // The event at the position, then one step to the next (previous) accepted event.
    virtual MEvent* next() { return nullptr; }
    virtual MEvent* previous() { return nullptr; }
    virtual MEvent* current() const { return nullptr; }
    virtual void setCurrent(MEvent*) {}
    virtual void first() {}
    virtual void last() {}
    // On the last event starting at or before t; the first when t is before every event.
    virtual void seekTime(double t);
    // The event whose start is nearest to t; ties go to the earlier event.
    virtual MEvent* findNearest(double t);
    virtual bool removeCurrent() { return true; }
    virtual bool remove(MEvent*) { return true; }
    virtual bool insert(MEvent*) { return true; }
    virtual bool contains(MEvent*) const { return false; }
    virtual int32_t indexOf(MEvent*) const { return -1; }
    virtual MEvent* at(int32_t) const { return nullptr; }
    virtual int32_t count() const { return 0; }
    virtual bool removeAll() { return false; }
    // The filter is not owned. Setting it rewinds to the first accepted event.
    virtual void setFilter(MEventFilter* filter);
    virtual MEventFilter* getFilter() const { return filter_; }
    // Sets a filter that lives as long as this accessor (and its copies); a filter set
    // before stays alive with it, so the new one may consult it.
    void adoptFilter(std::shared_ptr<MEventFilter> filter)
    {
        ownedFilters_.push_back(filter);
        setFilter(filter.get());
    }

    int32_t getMode() const { return mode_; }

protected:
    bool accepts(MEvent* event) const;

    int32_t mode_;
    MEventFilter* filter_ = nullptr;
    std::vector<std::shared_ptr<MEventFilter>> ownedFilters_;
};

} // namespace lumetra
