#pragma once
// The view that shows a score: it owns the score frame of its edited parts, draws the staves
// under the part of it to redraw and sizes itself to the placed score.

#include "ui/windows/UView.h"

namespace lumetra {

class CmContainer;
class El;
class GAction;
class GSelection;
class MEventSelection;
class ScStatusValues;
class ScoreFrame;

class UScoreView : public UView {
    LUMETRA_DECLARE_CLASS(UScoreView, UView)
public:
    // The edited items are the parts' edit contexts; the status values are the window's.
    UScoreView(const URect& frame, const CmContainer& items, ScStatusValues* status, bool firstBuild);
    UScoreView(const UScoreView&) = delete;
    UScoreView& operator=(const UScoreView&) = delete;
    ~UScoreView() override;
    CmObject* clone() const override { return nullptr; }

    ScoreFrame* getScoreFrame() const { return frame_; }
    ScStatusValues* getStatusValues() const { return status_; }

    void draw(const URect& update) override;
    // A partial redraw is drawn whole into an offscreen and then shown at once.
    bool update(const URect& area) override;
    // A press is the current tool's click (ScoreEditTools); in page mode a press on a bar
    // line drags it.
    bool onMouseDown(const UPoint& where) override;
    // The mouse over the view: the cursor is the chosen tool's (the note tool's shows the
    // note value), and with the note tool the ghost of the note a press would insert follows
    // it (ScoreEditTools::showInsertPosition); leaving the view takes the ghost away. The view
    // keeps the mouse while it is over it.
    bool onMouseEnter(const UPoint& where) override;
    bool onMouseMove(const UPoint& where) override;
    bool onMouseLeave(const UPoint& where) override;
    // A note a click selected sounds while the window's feedback switch is on.
    void noteClicked(El* note);
    // The MIDI note an element shows sounds through its track (the speaker tool's click);
    // false for an element without one.
    bool playNote(El* element);
    // The note whose head lies under the point (view pixels); none.
    El* noteAt(const UPoint& where) const;
    // A note's head on the view, in view pixels; empty for an element of no staff.
    static URect noteRect(El* note);
    bool onIdle() override;
    // In a window the score's tool is the status set's again, and the frame hears the
    // transport's shown position ("Locate") until the view leaves it.
    void onAttached(UView* parent) override;
    void onDetached(UView* parent) override;
    bool hearsTransport() const { return listening_; }
    // A secondary click's context menu gets the frame's zoom and ruler items.
    bool handleMessage(FMessage* message) override;
    // A value the view owns (the pane's menu box) turning on pops the same menu up at the mouse.
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

    // The selection of the edited events (an event is selected by its own flag, so it is the
    // score's selection too): made once over the frame's edit contexts and kept.
    GSelection* createSelection();
    // Every element of the shown score whose event the container holds (the view's own
    // selection without one) is selected, or deselected; only those are redrawn.
    void selectObjects(const CmContainer* objects);
    void deselectObjects(const CmContainer* objects);
    // The clipboard's "Edit" actions, enabled only with something selected (Paste: while the
    // clipboard holds a copy and a part of the current staff holds the transport's position).
    // Copy makes the selected events the clipboard's one item; Cut copies, then deletes them
    // as one undo step; Paste puts the clipboard at the transport's position into that part,
    // as one undo step. 1 done, else 0 (Paste: -1 refused).
    int32_t cutSelection(GAction* action, bool query);
    int32_t copySelection(GAction* action, bool query);
    int32_t pasteAtTransport(GAction* action, bool query);

    // The frame made the score anew: the view fits its height, adapts its size and is
    // redrawn whole.
    void scoreRebuilt();
    // Outside page mode: the view keeps its top left and grows to the placed staves, never
    // shorter (or narrower) than its parent.
    void fitHeight();
    // The score learns the view's area to draw in. In page mode the view becomes the stacked
    // pages (at least its parent's size); else it follows its parent's width.
    void adaptSize();
    // While the view draws, the score's own requests to redraw what it draws are already met.
    bool isDrawing() const { return drawing_; }
    // The screen the score's lines are fitted to: the view's size as the window opened it
    // (the view itself grows to hold every line).
    const URect& lineFrame() const { return lineFrame_; }

private:
    // The placed score's reach in view pixels (in page mode, its pages too).
    URect scoreExtent() const;
    // The view's frame (top left kept) covers the extent and at least its parent, set
    // without invalidating; the scroll bars follow.
    void coverExtent(const URect& extent);
    // A resized window: outside page mode the lines are fitted again to what the window
    // shows of the view. False when the size is as it was.
    bool followWindowSize();
    void markObjects(const CmContainer* objects, bool on);
    void listenToTransport(bool on);

    URect lineFrame_;
    // While the box's zoom menu is built.
    bool zoomMenu_ = false;
    URect shownSize_; // what the window showed of the view when last looked at
    ScoreFrame* frame_ = nullptr; // counted
    ScStatusValues* status_ = nullptr;
    MEventSelection* selection_ = nullptr; // counted
    bool drawing_ = false;
    bool listening_ = false;
};

} // namespace lumetra
