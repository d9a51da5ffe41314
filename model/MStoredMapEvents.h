#pragma once
// What a stored tempo or signature map keeps before its first position: the event in
// effect at 0 starts the map there, and events stored before it are dropped, so that no
// removable event with an unchecked time is left in front of the map's start.

#include <algorithm>
#include <vector>

namespace lumetra {

// `events` is non-empty and ordered by `positionOf`; the dropped events are released.
// Answers the event that now starts the map; `placeAtZero` moves it to 0.
template <class Event, class PositionOf, class PlaceAtZero>
Event* keepFromZero(std::vector<Event*>& events, PositionOf positionOf, PlaceAtZero placeAtZero)
{
    size_t first = 0;
    while (first + 1 < events.size() && !(positionOf(events[first + 1]) > 0))
        ++first;
    for (size_t i = 0; i < first; ++i)
        events[i]->release();
    events.erase(events.begin(), events.begin() + std::ptrdiff_t(first));
    placeAtZero(events.front());
    return events.front();
}

} // namespace lumetra
