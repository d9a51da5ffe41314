#pragma once
// The audio event as its fades see it. Fades sit below the track kinds, so the event
// reaches them through this interface; offsets, lengths and roots come through the event
// itself.

namespace lumetra {

class MCrossFade;
class MDataNode;
class MEvent;
class PAudioClip;

class MFadeTarget {
public:
    virtual ~MFadeTarget() = default;

    // The event that holds the fade: its offset and length place the fade in the clip.
    virtual MEvent* getFadeEvent() = 0;
    virtual PAudioClip* getClip() const = 0;
    // The node that holds the event, or none; it is told when a fade starts rendering.
    virtual MDataNode* getParentNode() const = 0;
    // The event's volume factor.
    virtual float getVolume() const = 0;
    // The later event of this event's crossfade, or none.
    virtual MFadeTarget* getCrossFadePartner() const = 0;
    // The crossfade into the later event, or none.
    virtual MCrossFade* getCrossFade() const = 0;
    // The earlier event whose crossfade leads into this one, or none.
    virtual MFadeTarget* getPreviousPartner() const = 0;
};

} // namespace lumetra
