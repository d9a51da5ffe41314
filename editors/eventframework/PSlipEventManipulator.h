#pragma once
// The drag that slips an event's content inside it: the offsets of the event (and of the
// other selected events) follow the mouse at once, outside the undo history, each within
// its own offset limits; on release everything goes back and one undoable "Slip Event"
// makes the change. A text beside the mouse shows the offset.

#include <vector>

#include "framework/editors/GManipulator.h"

namespace lumetra {

class MContext;
class MEvent;
class MTimeView;

class PSlipEventManipulator : public GManipulator {
    LUMETRA_DECLARE_CLASS(PSlipEventManipulator, GManipulator)
public:
    static constexpr int32_t kTopPriority = 2147483647;
    static constexpr int32_t kRecordGrowth = 10;

    PSlipEventManipulator(GViewer* view, const UPoint& point, MEvent* event);
    CmObject* clone() const override { return new PSlipEventManipulator(*this); }
    MEvent* getEvent() const { return event_; }
    // false without an event, a context with its container, or offset room.
    bool track() override;

private:
    struct Record {
        MEvent* event;
        MContext* context;
        double initialOffset;
        double initialGlobal;
        double lowest;
        double highest;
        int32_t priority;
    };
    static bool makeRecord(MEvent* event, MContext* context, Record& record);

    MEvent* event_;
};

// The slipped event's offset as a relative time in the view's time-scale domain.
class POffsetTextProvider : public GFeedbackTextProvider {
public:
    explicit POffsetTextProvider(MEvent* event) : event_(event) {}
    bool getText(GViewer* view, const UPoint& point, CmStr& text) override;

private:
    MEvent* event_;
    MContext* context_ = nullptr; // found on first use
};

} // namespace lumetra
