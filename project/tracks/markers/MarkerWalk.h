#pragma once
// What the marker row and the marker window share when they walk the marker track: an
// accessor released with its scope and the marker tests of an event.

#include "model/MAccessor.h"
#include "model/MMarkerEvent.h"

namespace lumetra::markers {

struct AccessorHold {
    explicit AccessorHold(MAccessor* a) : accessor(a) {}
    ~AccessorHold()
    {
        if (accessor)
            accessor->release();
    }
    AccessorHold(const AccessorHold&) = delete;
    AccessorHold& operator=(const AccessorHold&) = delete;
    MAccessor* accessor;
};

inline MMarkerEvent* asMarker(MEvent* event)
{
    return event && event->isA("MMarkerEvent") ? static_cast<MMarkerEvent*>(event) : nullptr;
}

inline bool isCycle(const MMarkerEvent* marker) { return marker && marker->isA("MRangeMarkerEvent"); }

} // namespace lumetra::markers
