/*
 * Places markers on a track, prints them as short strings that a test can compare in one
 * expectation, and stands in for the transport. Tests speak in seconds throughout: the helpers
 * convert to the track's domain on the way in and back to seconds on the way out. The fake
 * transport keeps its state in public fields, so a test sets the song position and locators
 * directly and reads afterwards what the code under test did to them.
 */
#pragma once
// Markers for the tests, placed in seconds on a marker track whatever its own domain, and a
// transport device that records where it was located.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MModelServices.h"
#include "project/tracks/markers/PMarkerWindow.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"

namespace lumetra::testing {

inline double localTime(const MMarkerTrackEvent* track, double seconds)
{
    return gSecondsDomain.convertValue(seconds, track->getDomain());
}

// "ID:description" of every row the marker list shows.
inline std::string listedRows(PMarkerListDef* definition)
{
    // Built through countListed, markerAt and cellText, so the string follows the current show
    // mode and the table's own formatting. An empty list gives an empty string.
    std::string out;
    for (int32_t row = 0; row < definition->countListed(); ++row) {
        char id[32], name[64];
        definition->cellText(PMarkerListDef::kIdColumn, definition->markerAt(row), id, sizeof id);
        definition->cellText(PMarkerListDef::kDescriptionColumn, definition->markerAt(row), name, sizeof name);
        out += std::string(out.empty() ? "" : " ") + id + ":" + name;
    }
    return out;
}

// "id@seconds" of every marker in the track node's order.
inline std::string markersInNode(MMarkerTrackEvent* track)
{
    // The cast is unchecked, so the node may hold nothing but markers. Intro, Verse and Chorus of
    // the row scene read "3@1 4@2 1@3"; a cycle shows its start only. %g keeps six significant
    // digits, so 123.4567 prints as 123.457.
    std::string out;
    MAccessor* events = track->createAccessor(MAccessor::kRead);
    events->first();
    while (MEvent* event = events->next()) {
        auto* marker = static_cast<MMarkerEvent*>(event);
        char text[64];
        std::snprintf(text, sizeof text, "%s%d@%g", out.empty() ? "" : " ", marker->getID(),
                      track->getDomain().convertValue(marker->getStart(), gSecondsDomain));
        out += text;
    }
    events->release();
    return out;
}

// The marker is complete before it enters the node. The ID is taken as given, with no check for
// duplicates, and callers use the returned pointer without releasing it.
inline MMarkerEvent* addMarker(MMarkerTrackEvent* track, double at, int32_t id, const char* name)
{
    auto* marker = new MMarkerEvent;
    marker->setStart(localTime(track, at));
    marker->setID(id);
    marker->setName(name);
    track->getNode()->addEvent(marker);
    return marker;
}

inline MRangeMarkerEvent* addCycle(MMarkerTrackEvent* track, double at, double length, int32_t id, const char* name)
{
    auto* cycle = new MRangeMarkerEvent;
    cycle->setStart(localTime(track, at));
    // The difference of two converted positions, not a converted length: in a domain that does not
    // run evenly with seconds, 2 s starting at 3 s need not be as long as 2 s starting at 0.
    cycle->setLength(localTime(track, at + length) - localTime(track, at));
    cycle->setID(id);
    cycle->setName(name);
    track->getNode()->addEvent(cycle);
    return cycle;
}

// The song position, the locators and where it was located.
class FakeTransportDevice final : public MTransportDeviceHook {
public:
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    bool locate(const TTime& to) override
    {
        // Keeps the history and moves the position as well, so later position queries answer with
        // the new place. Setting position by hand leaves no entry in located.
        located.push_back(gSecondsDomain.convertTime(to));
        position = located.back();
        return true;
    }
    TTime getPositionTime() override { return TTime(gSecondsDomain, position); }
    TTime getDisplayedPositionTime() const override { return TTime(gSecondsDomain, position); }
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(); }
    TTime getPostrollTime() override { return TTime(); }
    // Every tag other than the left one means the right locator, here and in setLocator.
    TTime getLocator(int32_t tag) override { return TTime(gSecondsDomain, tag == kLeftLocatorTag ? left : right); }
    void setLocator(int32_t tag, const TTime& time) override
    {
        (tag == kLeftLocatorTag ? left : right) = gSecondsDomain.convertTime(time);
    }
    // Plain pointers, not retained. Removal erases all entries of a listener, so one added twice
    // is gone after a single call.
    void addListener(CmObject* listener) override { listeners.push_back(listener); }
    void removeListener(CmObject* listener) override { std::erase(listeners, listener); }

    // In seconds, like position and located; a test that needs other locators assigns them before
    // it acts.
    double left = 8.0;
    double right = 9.5;
    double position = 0.0;
    std::vector<double> located;
    std::vector<CmObject*> listeners;
};

} // namespace lumetra::testing
