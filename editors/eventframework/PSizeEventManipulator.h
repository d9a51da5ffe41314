#pragma once
// The live sizing of events by an edge: the dragged edge of the event (and of the other
// selected events) follows the mouse at once, outside the undo history, while the mouse
// moves; on release everything goes back as it was and the "Size" action the step sends
// to the view (or a hook) makes the one undoable edit. Above the live limit only the
// dragged event is previewed, so that hundreds of selected events stay responsive.

#include <cstdint>
#include <vector>

#include "framework/editors/GSizeManipulator.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class MContext;
class MEvent;
class MTimeView;

class PSizeEventManipulator : public GSizeManipulator {
    LUMETRA_DECLARE_CLASS(PSizeEventManipulator, GSizeManipulator)
public:
    // Size flags beyond the base's edges.
    static constexpr uint32_t kTimeStretch = 0x80;
    // Options.
    static constexpr uint32_t kUseSizeCommands = 0x2;
    static constexpr uint32_t kKeepInsideLimits = 0x4;
    static constexpr int32_t kRecordCapacity = 25;
    static constexpr int32_t kLiveLimit = 20;
    static constexpr int32_t kMostRecords = 100000;
    static constexpr int32_t kTopPriority = 2147483647;

    PSizeEventManipulator(GViewer* view, const UPoint& point, uint32_t flags, const URect& eventRect,
                          const URect& limitRect, MEvent* event, bool useSizeCommands);
    CmObject* clone() const override { return new PSizeEventManipulator(*this); }

    bool track() override;

    void addAdditionalEvent(MEvent* event) { additional_.push_back(event); }
    // The event is sized with the main one, its edge keeping its distance.
    void addSizedEvent(MEvent* event);
    void setLiveLimit(int32_t count) { liveLimit_ = count; }
    int32_t getLiveLimit() const { return liveLimit_; }
    int32_t countRecords() const { return int32_t(records_.size()); }
    uint32_t getSizeOptions() const { return options_; }
    void setSizeOptions(uint32_t options) { options_ = options; }
    const URect& getCurrentRect() const { return current_; }
    const URect& getInitialRect() const { return initial_; }
    MEvent* getEvent() const { return event_; }
    bool isNormalSizing() const { return (options_ & kUseSizeCommands) != 0; }
    const URect& getLimitRect() const { return limit_; }
    // What the event image made it with.
    const UPoint& getGrabPoint() const { return getStartPoint(); }
    uint32_t getMode() const { return getFlags(); }
    const URect& getObjectRect() const { return initial_; }

private:
    struct Record {
        MEvent* event;
        MContext* context;
        double start;
        double offset;
        double length;
        int32_t priority;
        double delta; // edge distance to the main event's, PPQ when musical
    };
    bool sizingStart() const { return (getFlags() & kLeftEdge) != 0; }
    bool musical() const;
    // The sized edge in global time (PPQ when musical).
    double edgeOf(MEvent* event, MContext* context) const;
    void addRecord(MEvent* event, MContext* context);
    void setPriorities(int32_t live, bool top);
    void preview(int32_t live, double t);
    void restore(int32_t live);

    MTimeView* timeView_ = nullptr;
    MEvent* event_;
    uint32_t options_ = 0;
    URect current_;
    URect initial_;
    URect limit_;
    std::vector<MEvent*> additional_;
    std::vector<Record> records_;
    double initialEdge_ = 0.0;
    int32_t liveLimit_ = kLiveLimit;
};

// The text beside the mouse while an edge is sized: "edge (Length: length)" in the view's
// display format. While the container is held (the live preview) the event's own edge and
// length; otherwise the snapped time under the mouse and its distance to the other edge.
class PSizeTextProvider : public GFeedbackTextProvider {
public:
    PSizeTextProvider(MEvent* event, bool sizingStart) : event_(event), sizingStart_(sizingStart) {}
    bool getText(GViewer* view, const UPoint& point, CmStr& text) override;

private:
    MEvent* event_;
    bool sizingStart_;
    MContext* context_ = nullptr; // found on first use
};

} // namespace lumetra
