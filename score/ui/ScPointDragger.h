#pragma once
// Dragging one point of a score symbol with live feedback: while the button is held the
// point follows the mouse in its staff's coordinates (unless the symbol refuses the place),
// and the symbol's feedback is drawn over the score through an offscreen.

#include "ui/draw/UGeometry.h"

#include <cstdint>

namespace lumetra {

class GrandStaff;
class Score;
class UDrawPort;
class UView;
class Voice;
class Xmarker;

// Where the symbol is: its score, the staff row it belongs to and the click (view pixels).
struct ScSymbolContext {
    Score* score = nullptr;
    Voice* staff = nullptr;
    UPoint click;
};

class ScPointDragger {
public:
    // The symbol's points in staff coordinates (not owned; the dragged one is written back).
    ScPointDragger(UPoint* points, int32_t count, int32_t index, const ScSymbolContext& context);
    ScPointDragger(const ScPointDragger&) = delete;
    ScPointDragger& operator=(const ScPointDragger&) = delete;
    virtual ~ScPointDragger() = default;

    // Draws the symbol from its points on the port (view coordinates).
    virtual void drawFeedback(const UPoint* points, int32_t count, UDrawPort& port) = 0;
    // True when the point may not go there; every place is accepted by default.
    virtual bool rejectPoint(const UPoint& point);

    // Follows the mouse until the button is released; true when the dragged point moved.
    bool track(UView& view);
    // One step of it: the point for the mouse position (view pixels), unless refused, then
    // the feedback drawn anew.
    void redraw(UView& view, const UPoint& mouse);

    const UPoint& draggedPoint() const { return dragged_; }
    // The part of the view a redraw copies to: the staff row of the symbol.
    virtual URect rowArea(const UView& view) const;

protected:
    UPoint* points_;
    int32_t count_;
    int32_t index_;
    ScSymbolContext context_;
    UPoint dragged_;
    UPoint start_;
};

// Page mode's bar line dragging: the bar line between two bars of a line moves the bars'
// border, the one before growing as much as the one after shrinks; neither gets narrower
// than its notes need (its natural width). On release the two bars move by "Move Bars"
// commands through the window and the line is made anew.
class BarLineDragger : public ScPointDragger {
public:
    BarLineDragger(UPoint* point, const ScSymbolContext& context, Xmarker& before, Xmarker& after);
    void drawFeedback(const UPoint* points, int32_t count, UDrawPort& port) override;
    bool rejectPoint(const UPoint& point) override;
    URect rowArea(const UView& view) const override;
    // The border moved by this much (staff units).
    int32_t shift() const { return dragged_.x - start_.x; }
    // Moves the two bars by the shift and rebuilds the line; false when it did not move.
    bool apply();

private:
    Xmarker& before_;
    Xmarker& after_;
};

// In page mode, a press on a bar line inside a line drags it (see BarLineDragger); false,
// doing nothing, when the point holds no such bar line.
bool dragBarLine(UView& view, Score& score, const UPoint& where);

} // namespace lumetra
