#pragma once
// The track of a studio device with automation of its own, and the older automation
// track class that reading replaces by it. This is the part the model itself relies on:
// construction from a track connection and taking over an old track's automation.

#include "model/MTrackEvent.h"

namespace lumetra {

class MDeviceTrackEvent : public MTrackEvent {
    LUMETRA_DECLARE_CLASS(MDeviceTrackEvent, MTrackEvent)
public:
    // For archives.
    MDeviceTrackEvent() = default;
    // Over a new list node and an empty automation list, connected through `track`
    // (retained).
    explicit MDeviceTrackEvent(MTrack* track);
    MDeviceTrackEvent(const MDeviceTrackEvent& other) : MTrackEvent(other) {}

    CmObject* clone() const override { return copy(0); }

    // Moves the automation tracks of `old` into this track's automation list.
    bool takeAutomationFrom(MTrackEvent* old);
};

// The class name that files of older versions store for automation tracks; reading a group
// replaces each one by an MDeviceTrackEvent.
class MAutomationTrackEvent : public MTrackEvent {
    LUMETRA_DECLARE_CLASS(MAutomationTrackEvent, MTrackEvent)
public:
    MAutomationTrackEvent() = default;
    MAutomationTrackEvent(MDataNode* node, MTrack* track) : MTrackEvent(node, track) {}
    MAutomationTrackEvent(const MAutomationTrackEvent& other) : MTrackEvent(other) {}

    CmObject* clone() const override { return copy(0); }
};

void registerDeviceTrackClasses();

} // namespace lumetra
