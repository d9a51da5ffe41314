#pragma once
// What an event viewer shows while something is dragged over it: a drop marker for drags
// from elsewhere, a live outline of its own dragged events at their new place, and a
// shuffle marker for its own drags in shuffle mode. The drag owns them while the viewer is
// its target. Dragged events are drawn as they would land through a display override:
// the events themselves, which players read, never change while the feedback draws.

#include <cstdint>

#include "framework/editors/GDropFeedback.h"
#include "model/MEditCandidateList.h"

namespace lumetra {

class MEventViewer;

// The shared part: the viewer and where the dragged outline's top-left corner is.
class MEventDragFeedback : public GDropFeedback {
public:
    MEventDragFeedback(MEventViewer* viewer, UDragPack* drag);
    MEventViewer* getEventViewer() const { return viewer_; }
    // The outline's top-left corner in view pixels.
    UPoint getOutlineCorner(UDragPack* drag) const;
    MEditCandidateList& getCandidates() { return candidates_; }
    // The named colours of the two markers.
    static constexpr int32_t kDropMarkerColor = 18;
    static constexpr int32_t kShuffleMarkerColor = 15;

protected:
    // The lane delta of the drag (0 without lanes or without a lane under either point).
    int32_t laneDelta(UDragPack* drag) const;

private:
    MEventViewer* viewer_;
    MEditCandidateList candidates_; // retains nothing
};

class MEventDropMarker final : public MEventDragFeedback {
public:
    using MEventDragFeedback::MEventDragFeedback;
    void drawOutline(UDragPack* drag, URect& rect, bool draw) override;
};

class MEventOutlineFeedback final : public MEventDragFeedback {
public:
    using MEventDragFeedback::MEventDragFeedback;
    void drawOutline(UDragPack* drag, URect& rect, bool draw) override;
};

class MEventShuffleMarker final : public MEventDragFeedback {
public:
    using MEventDragFeedback::MEventDragFeedback;
    void drawOutline(UDragPack* drag, URect& rect, bool draw) override;
};

} // namespace lumetra
