#pragma once
// An edit unit whose lane is one time view in a scroll frame over 0 .. 60 s, on whichever
// unit base a test needs (the time editors' base or the event editors' unit).

#include "editors/timeview/PEditUnitController.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeView.h"
#include "transport/TTime.h"

namespace lumetra::testing {

template <class Base>
class TimeLaneUnit : public Base {
public:
    using Base::Base;
    static constexpr double kEnd = 60.0;
    UView* createLaneContent(const URect& rect, int32_t leftInset, int32_t width) override
    {
        auto* frame = new PTimeEditFrame(rect, this);
        auto* view = new PTimeView(URect(0, 0, width - leftInset, rect.getHeight()), "lane");
        PTimeEditController::createScrollFrame(this, frame, view, URect(leftInset, 0, width, rect.getHeight()), 0);
        return frame;
    }
};

} // namespace lumetra::testing
