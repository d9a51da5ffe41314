#pragma once
// The drag that slips an event's content. Until the event editing layer fills it in, it is
// a manipulator that keeps what it was made with and moves nothing.

#include "framework/editors/GManipulator.h"

namespace lumetra {

class MEvent;

class PSlipEventManipulator : public GManipulator {
    LUMETRA_DECLARE_CLASS(PSlipEventManipulator, GManipulator)
public:
    PSlipEventManipulator(GViewer* view, const UPoint& point, MEvent* event)
        : GManipulator(view, point, 0), event_(event)
    {
    }
    CmObject* clone() const override { return new PSlipEventManipulator(*this); }
    MEvent* getEvent() const { return event_; }

private:
    MEvent* event_;
};

} // namespace lumetra
