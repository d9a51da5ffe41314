#pragma once
// The track of a studio device with automation of its own. This is the part the model
// itself relies on: construction from a track connection and taking over an old track's
// automation (reading a group replaces each automation track event that older files keep
// directly in a track list by one of these).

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

void registerDeviceTrackClasses();

} // namespace lumetra
