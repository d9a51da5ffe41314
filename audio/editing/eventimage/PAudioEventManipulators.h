#pragma once
// The drags of audio events' handles: moving a crossfade along the time line
// (or off its two events, which removes it), the volume of one or several
// events dragged vertically with a live preview and one undoable step at the
// end, and the texts shown beside the mouse meanwhile (the volume in dB, a
// fade's length).

#include "framework/editors/GManipulator.h"
#include "ui/draw/UGeometry.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class MAudioEvent;
class MContext;
class MCrossFade;
class MTimeView;

class GCFMoveManipulator : public GManipulator {
    LUMETRA_DECLARE_CLASS(GCFMoveManipulator, GManipulator)
public:
    // The crossfade is the one at the end of the left event; nothing is owned.
    GCFMoveManipulator(GViewer* view, const UPoint& point, MAudioEvent* leftEvent, const URect& crossFadeRect,
                       const URect& limitRect, const URect& zoneRect);
    CmObject* clone() const override { return new GCFMoveManipulator(*this); }

    // Follows the mouse with a band over the crossfade, held inside the limits
    // while the mouse is inside the zone, gone while it is outside; true at the
    // release.
    bool track() override;

    // A crossfade of the same group that moves along: its left event, view and
    // rectangle.
    void addGrouped(MAudioEvent* leftEvent, GViewer* view, const URect& rect);
    int32_t countGrouped() const { return int32_t(groupedEvents_.size()); }
    MAudioEvent* getGroupedEvent(int32_t index) const { return groupedEvents_[size_t(index)]; }

    MAudioEvent* getLeftEvent() const { return left_; }
    MCrossFade* getCrossFade() const;
    const UPoint& getCurrentPoint() const { return current_; }
    const UPoint& getDragStart() const { return dragStart_; }
    const URect& getCrossFadeRect() const { return crossFadeRect_; }
    const URect& getLimitRect() const { return limitRect_; }
    const URect& getZoneRect() const { return zoneRect_; }
    // False when the mouse was outside the zone at the release: the crossfade
    // goes.
    bool isInside() const { return inside_; }

private:
    MAudioEvent* left_;
    UPoint current_;
    UPoint dragStart_;
    URect crossFadeRect_;
    URect limitRect_;
    URect zoneRect_;
    bool inside_ = true;
    std::vector<MAudioEvent*> groupedEvents_;
    std::vector<GViewer*> groupedViews_;
    std::vector<URect> groupedRects_;
};

class PVolumeManipulator : public GManipulator {
    LUMETRA_DECLARE_CLASS(PVolumeManipulator, GManipulator)
public:
    static constexpr double kMaximumDb = 6.0;

    PVolumeManipulator(GViewer* view, const UPoint& point);
    CmObject* clone() const override { return new PVolumeManipulator(*this); }

    // The clicked event first; each with its volume when the drag began.
    void addEvent(MAudioEvent* event);
    int32_t countEvents() const { return int32_t(events_.size()); }
    MAudioEvent* getEvent(int32_t index) const { return events_[size_t(index)]; }
    float getInitialVolume(int32_t index) const { return initial_[size_t(index)]; }

    // Changes the volumes live while the mouse moves (no factor above +6 dB, none
    // below 0.0) and makes them one "Volume" step at the release when they
    // changed.
    bool track() override;

    // The change of every factor for a vertical distance from the press, held so
    // that no event leaves 0.0 .. +6 dB.
    static double limitedChange(double change, const std::vector<float>& initial);

private:
    std::vector<MAudioEvent*> events_; // not owned
    std::vector<float> initial_;
};

// "current dB  (diff: change dB)".
class VolumeFeedbackText : public GFeedbackTextProvider {
public:
    explicit VolumeFeedbackText(MAudioEvent* event);
    bool getText(GViewer* view, const UPoint& point, CmStr& text) override;

private:
    MAudioEvent* event_;
    float initialDb_;
};

// "time (Length: length)": the time under the mouse and the fade's length it
// gives.
class FadeLengthFeedbackText : public GFeedbackTextProvider {
public:
    FadeLengthFeedbackText(MAudioEvent* event, bool fadeIn) : event_(event), fadeIn_(fadeIn) {}
    ~FadeLengthFeedbackText() override;
    bool getText(GViewer* view, const UPoint& point, CmStr& text) override;

private:
    MAudioEvent* event_;
    bool fadeIn_;
    MContext* context_ = nullptr; // found on first use, retained
};

} // namespace lumetra
