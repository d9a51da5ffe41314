#pragma once
// What the track controllers share: following a track event's data node and its connection
// (each retained while depended on, so that either may go first), and setting its lock.

#include <cstdint>

namespace lumetra {

class CmObject;
class MDataNode;
class MTrack;
class MTrackEvent;

class TrackFollowing {
public:
    // The dependent hears the track's node and its connection (those it has now).
    void follow(CmObject* dependent, MTrackEvent* track);
    // Stops hearing them and lets go of them.
    void stop(CmObject* dependent);
    MDataNode* node() const { return node_; }
    MTrack* track() const { return track_; }

private:
    MDataNode* node_ = nullptr;
    MTrack* track_ = nullptr;
};

// Sets or clears the lock flags of the event, and its node announces the change over
// 0 .. extent, so that every view of it redraws.
void setTrackLock(MTrackEvent* track, uint16_t lockFlags, bool locked, double extent);

} // namespace lumetra
