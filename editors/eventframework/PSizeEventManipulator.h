#pragma once
// The live sizing of the selected events. Until the event sizing layer fills it in, it is
// a rubber-band size manipulator that keeps what it was made with.

#include <cstdint>

#include "framework/editors/GSizeManipulator.h"
#include "model/MEvent.h"

namespace lumetra {

class PSizeEventManipulator : public GSizeManipulator {
    LUMETRA_DECLARE_CLASS(PSizeEventManipulator, GSizeManipulator)
public:
    PSizeEventManipulator(GViewer* view, const UPoint& point, uint32_t mode, const URect& objectRect,
                          const URect& limitRect, MEvent* event, bool normalSizing)
        : GSizeManipulator(view, point, mode, objectRect, limitRect, event),
          point_(point), mode_(mode), objectRect_(objectRect), limitRect_(limitRect), event_(event),
          normalSizing_(normalSizing)
    {
    }
    CmObject* clone() const override { return new PSizeEventManipulator(*this); }

    const UPoint& getGrabPoint() const { return point_; }
    uint32_t getMode() const { return mode_; }
    const URect& getObjectRect() const { return objectRect_; }
    const URect& getLimitRect() const { return limitRect_; }
    MEvent* getEvent() const { return event_; }
    bool isNormalSizing() const { return normalSizing_; }

private:
    UPoint point_;
    uint32_t mode_;
    URect objectRect_;
    URect limitRect_;
    MEvent* event_;
    bool normalSizing_;
};

} // namespace lumetra
