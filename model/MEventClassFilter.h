#pragma once
// Event filters by exact class: one class name, optionally with the first data byte an
// event must carry (a MIDI event answers its first data byte as its vertical value), and
// the combination that passes an event only when every filter in it does; the filter of
// one object (the event itself or its node), and the filter of ordinary events.

#include <cstdint>
#include <string>
#include <vector>

#include "model/MEvent.h"

namespace lumetra {

class MEventClassFilter : public MEventFilter {
public:
    static constexpr int32_t kAnyByte = -1;

    explicit MEventClassFilter(const char* className, int32_t firstByte = kAnyByte);

    // Exactly the class (not a kind of it), and the byte unless it is kAnyByte.
    bool accept(MEvent* event) override;

    const std::string& getClassName() const { return className_; }
    int32_t getFirstByte() const { return firstByte_; }

private:
    std::string className_;
    int32_t firstByte_;
};

// Not owning: the filters outlive it. Empty entries are skipped, so a caller may add
// whatever it has.
class MCombinedEventFilter : public MEventFilter {
public:
    MCombinedEventFilter() = default;
    void add(MEventFilter* filter)
    {
        if (filter && filter != this)
            filters_.push_back(filter);
    }
    void clear() { filters_.clear(); }
    int32_t count() const { return int32_t(filters_.size()); }
    bool accept(MEvent* event) override;

private:
    std::vector<MEventFilter*> filters_;
};

// Passes the object looked for, and any event whose node it is. Not owning.
class MEventNodeFilter : public MEventFilter {
public:
    explicit MEventNodeFilter(CmObject* object) : object_(object) {}
    bool accept(MEvent* event) override;
    CmObject* getObject() const { return object_; }

private:
    CmObject* object_;
};

// Passes every event but the special ones that zooming and the marker lists leave out:
// cycle markers, system-exclusive messages, tempo and time-signature events.
class MOrdinaryEventFilter : public MEventFilter {
public:
    static bool isSpecial(const MEvent* event);
    bool accept(MEvent* event) override { return event && !isSpecial(event); }
};

} // namespace lumetra
