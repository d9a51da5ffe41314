/*
 * Ties a dependent to a track event's node and connection, keeping the pointers found at follow()
 * so that stop() detaches from those same objects even if the event has others by then.
 */
#include "project/trackpanels/TrackFollowing.h"

#include "model/MDataNode.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"

namespace lumetra {

// Call stop() before following again, since the stored pointers are overwritten. A null track,
// node or connection is skipped.
void TrackFollowing::follow(CmObject* dependent, MTrackEvent* track)
{
    if (MDataNode* node = track ? track->getNode() : nullptr) {
        node_ = node;
        node_->retain();
        node_->addDependent(dependent);
    }
    if (MTrack* connection = track ? track->getTrack() : nullptr) {
        track_ = connection;
        track_->retain();
        track_->addDependent(dependent);
    }
}

void TrackFollowing::stop(CmObject* dependent)
{
    if (track_) {
        // Detach first: the release may give up the last reference.
        track_->removeDependent(dependent);
        track_->release();
        track_ = nullptr;
    }
    if (node_) {
        node_->removeDependent(dependent);
        node_->release();
        node_ = nullptr;
    }
}

void setTrackLock(MTrackEvent* track, uint16_t lockFlags, bool locked, double extent)
{
    const uint16_t flags = track->MEvent::getFlags();
    // Other flags survive: with lock flags 0x4048, 0x0001 becomes 0x4049 and unlocking brings back
    // 0x0001.
    track->setFlags(locked ? uint16_t(flags | lockFlags) : uint16_t(flags & ~lockFlags));
    if (MDataNode* node = track->getNode()) {
        // The range is extended before changed() announces it.
        node->extendChangedRange(0.0, extent, false);
        node->changed(1);
    }
}

} // namespace lumetra
