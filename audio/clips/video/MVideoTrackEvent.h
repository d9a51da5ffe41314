#pragma once
// The video track: its entry in the project's track list holds a sorted list node of video
// events in seconds and an MVideoTrack connection. A project has at most one: it is never
// copied or duplicated, and dropping video onto the empty track area makes one only while
// there is none. It has no mixer channel, so it follows none.

#include "model/MEventOperations.h"
#include "model/MTrackEvent.h"

namespace lumetra {

class MVideoTrack;

class MVideoTrackEvent : public MTrackEvent {
    LUMETRA_DECLARE_CLASS(MVideoTrackEvent, MTrackEvent)
public:
    static constexpr const char* kName = "Video";

    // A new sorted list node with the name, in seconds, and a new connection; not copyable.
    explicit MVideoTrackEvent(const char* name = kName);
    // Shares node, connection and the extra object.
    MVideoTrackEvent(const MVideoTrackEvent& other);
    ~MVideoTrackEvent() override;
    CmObject* clone() const override { return new MVideoTrackEvent(*this); }

    // No mixer channel to follow.
    void update(CmObject*, int32_t) override {}
    MEvent* copy(int32_t) const override { return nullptr; }
    bool duplicate(MEvent*&, MEvent*&) override { return false; }
    MEventOperations* getOperations() const override;

    MVideoTrack* getVideoTrack() const;
    // An object the track keeps alive; nothing sets it yet. Retained; null lets go.
    CmObject* getExtraObject() const { return extraObject_; }
    void setExtraObject(CmObject* object);

private:
    CmObject* extraObject_ = nullptr; // counted
};

// What dropping onto the video track makes of an object.
class MVideoEventOperations : public MEventOperations {
public:
    static MVideoEventOperations& instance();

    // A video clip; a video event that has a clip.
    bool accepts(CmObject* object) override;
    // A video clip whose file is there and which is not in its pool's trash becomes a new
    // event over the project pool's own item for it: as long as the clip, offset 0, at the
    // time. Video events are placed as they are. Anything else places nothing.
    MEvent* placeEvent(const MContext* context, CmObject* object, double global) override;
};

// Makes the project's video track when video is dropped where no track takes it.
class MVideoTrackCreator : public MTrackClassEntry {
public:
    static MVideoTrackCreator& instance();

    // A new track named "Video".
    MEvent* create(const MContext& context, CmObject* object) override;
    // A video clip or a video event, while the context's project has no video track.
    bool accepts(const MContext& context, CmObject* object) override;
};

void registerVideoTrackEventClasses();
// The "Track Class" component "Video" and the track creator; may run again after the
// registries were reset (tests).
void registerVideoTrackKind();

} // namespace lumetra
