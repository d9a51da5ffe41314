#pragma once
// The events a move drag over the track view list carries, in the order they are drawn:
// by key, then priority, then start. Each record keeps the start the event had when the
// drag began, so a feedback can show the event elsewhere without touching it.

#include <cstdint>
#include <tuple>

#include "foundation/containers/ValueSortedArray.h"

namespace lumetra {

class MEvent;
class PTrackView;

struct MDragRecord {
    MEvent* event = nullptr;
    double start = 0.0; // local units of the event's context
    PTrackView* view = nullptr;
    int32_t row = 0;
};

struct MDragRecordKey {
    // Key and priority compare signed, starts as doubles; no event sorts as all zero.
    static std::tuple<int32_t, int32_t, double> key(const MDragRecord& record);
};

// Equal when key, priority and start all agree.
inline bool operator==(const MDragRecord& a, const MDragRecord& b)
{
    return MDragRecordKey::key(a) == MDragRecordKey::key(b);
}

class MDragRecordArray : public ValueSortedArray<MDragRecord, MDragRecordKey> {
public:
    explicit MDragRecordArray(int32_t capacity = 0, int32_t growthStep = 10)
        : ValueSortedArray(capacity, growthStep)
    {
    }
    std::unique_ptr<ValueCollection<MDragRecord>> newEmpty() const override
    {
        return std::make_unique<MDragRecordArray>(0, 10);
    }
    int32_t getCapacity() const { return getSize(); }
};

} // namespace lumetra
