#pragma once
// The 24-pixel header strip on top of every edit lane: a click activates its unit, a
// double click opens the unit in a window of its own (with Option: cuts the lane), and a
// drag moves the lane to another place in the stack.

#include <cstdint>

#include "ui/windows/UView.h"

namespace lumetra {

class PEditUnitController;

class PLaneControlView : public UView {
    LUMETRA_DECLARE_CLASS(PLaneControlView, UView)
public:
    static constexpr int32_t kHeight = 24;
    static constexpr int32_t kActiveFrameWidth = 5;
    static constexpr int32_t kActiveFrameColor = 12;
    static constexpr int32_t kDragSpriteHeight = 20;
    static constexpr int32_t kOwnLaneColor = 12;
    static constexpr int32_t kOtherLaneColor = 15;
    static constexpr int32_t kOwnLaneLine = 2;
    static constexpr int32_t kOtherLaneBand = 4;
    // The mouse leaves this square around the click before a drag starts.
    static constexpr int32_t kDragSlop = 2;

    PLaneControlView() = default;
    PLaneControlView(const URect& rect, PEditUnitController* unit);

    PEditUnitController* getUnit() const { return unit_; }
    bool isActive() const { return active_; }
    void setActive(bool on);

    void draw(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;

private:
    void dragLane(const UPoint& where);

    PEditUnitController* unit_ = nullptr; // not retained
    bool active_ = false;
};

void registerLaneControlClasses();

} // namespace lumetra
