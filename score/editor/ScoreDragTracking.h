#pragma once
// Following the mouse in the score window while an element is dragged or a note is placed:
// the staff an action works on, the tick and pitch under the mouse, the grid's x, and the
// selection's inverted copy that follows the mouse, with the pitch sounded, the position and
// pitch shown and the view scrolled when the mouse leaves it.

#include <cstdint>
#include <functional>

#include "score/editor/ScoreEditTools.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class El;
class Score;
struct ScoreAction;
class ScoreFrame;
class UBitmap;
class UScoreView;
class Voice;

class ScoreDragTracking {
public:
    // How long the note tool's press is held before the position display follows the mouse
    // (milliseconds on the window's clock).
    static constexpr int32_t kInsertHold = ScoreEditTools::kInsertHold;

    // The staff an action at the view's y works on: the staff there; when the element keeps to
    // the current staff (operation 12) and the staff there stands in another vertical slot,
    // the current staff. Null outside the staves (and for a hidden staff).
    static Voice* staffForAction(Score& score, int32_t y, El* element);
    // The action's point on the staff (score units from its origin), the tick there held to the
    // parts of the staff's track, and as its line the pitch under the point at the tick's grid
    // step (the clef and key there).
    static void computeTickAndLine(ScoreAction& action, Voice& staff, const UPoint& where);
    // The view x of the grid tick under the view x on the staff.
    static int32_t snapDragX(ScoreFrame& frame, Voice& staff, int32_t x);

    // What the mouse did while a drag was followed: the release point (as the mouse was, the
    // drag's limits left to the caller) and the modifiers while the button was held.
    struct Release {
        UPoint mouse;
        uint32_t keys = 0;
    };
    // Follows the held button from the press on the grabbed element, moving the selection's
    // copy with the mouse under the element's limits (its axis, the grid's x for an element that
    // snaps, its staff for one that keeps to it unless the copy keys copy it), showing the tick
    // in the position display and, for an element that changes pitch, the pitch in the pitch
    // display, sounding a changed pitch, and scrolling the view when the mouse leaves it.
    static Release followDrag(UScoreView& view, El& grabbed, const UPoint& from);
    // A held press: once the button has been held kInsertHold, onMove sees the mouse there and
    // at each pass until the release, whose point is answered; released earlier (or without a
    // controller), the press's point. With skipIdle a pass on which the controller handled
    // nothing is not shown.
    static UPoint followHeldPress(UScoreView& view, const UPoint& from,
                                  const std::function<void(const UPoint&)>& onMove, bool skipIdle = false);
    // An inserting press that shows no ghost (the select tool's Option press beside the
    // notes): held kInsertHold, the position display follows the mouse until the release,
    // which is answered; released earlier, the press.
    static UPoint followInsert(UScoreView& view, const UPoint& from);
    // The tick (snapped) the position display shows for a point of the view; false off the
    // staves.
    static bool showPosition(UScoreView& view, const UPoint& where);
};

// The selected elements drawn once into a picture and xor-ed onto the view at an offset, so
// that drawing it again takes it away. The score's drag state tells the drawing code what goes
// on: 2 while the picture is made, 1 while dragging.
class ScoreDragCopy {
public:
    static constexpr int16_t kPreparing = 2, kDragging = 1;
    ScoreDragCopy(UScoreView& view, Score& score);
    ScoreDragCopy(const ScoreDragCopy&) = delete;
    ScoreDragCopy& operator=(const ScoreDragCopy&) = delete;
    ~ScoreDragCopy();
    void moveTo(int32_t dx, int32_t dy);
    void erase();
    bool isShown() const { return shown_; }
    // The selected elements' bounds in the view (empty without any).
    const URect& getBounds() const { return bounds_; }

private:
    void paint();
    UScoreView& view_;
    int16_t& state_;
    URect bounds_;
    UBitmap* picture_ = nullptr;
    int32_t dx_ = 0, dy_ = 0;
    bool shown_ = false;
};

} // namespace lumetra
