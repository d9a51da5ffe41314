#pragma once
// The row of time signatures above the tempo curve: a marker and "n/d" per signature, its
// own selection, adding at bar starts, dragging from bar to bar, deleting, and the
// editor's "selectedBar" value following and changing the one selected signature.

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "editors/timeview/PTimeView.h"
#include "framework/editors/GManipulator.h"
#include "transport/TTimeDomain.h"

namespace lumetra {

class GAction;
class MRoot;
class MSignatureTrackEvent;
class MTimeSignatureEvent;
class TSignatureValue;

class PSignatureView : public PTimeView {
    LUMETRA_DECLARE_CLASS(PSignatureView, PTimeView)
public:
    static constexpr int32_t kMarkerLength = 5;
    static constexpr int32_t kTextOffsetX = 7;
    static constexpr int32_t kTextOffsetY = 5;
    static constexpr int32_t kHitLeft = 10;
    static constexpr int32_t kHitRight = 30;
    // The text reaches right of its marker.
    static constexpr int32_t kDrawReach = 100;
    // New signatures and the released drag take the column this far right of the mouse.
    static constexpr int32_t kColumnOffset = 2;
    static constexpr int32_t kScrollMargin = 20;
    static constexpr int32_t kFont = 2;
    static constexpr int32_t kSpriteColor = 7;
    static constexpr int32_t kSpriteMarkerInset = 10;
    static constexpr int32_t kSelectedBarTag = 1;
    static constexpr int32_t kTicksPerWhole = 1920;

    PSignatureView();
    PSignatureView(const URect& frame, MRoot* root);
    PSignatureView& operator=(const PSignatureView&) = delete;
    ~PSignatureView() override;
    // Only the class itself: a kind below it without a clone of its own answers none.
    CmObject* clone() const override
    {
        return typeid(*this) == typeid(PSignatureView) ? new PSignatureView(*this) : nullptr;
    }

    void update(CmObject* sender, int32_t hint) override;
    using PTimeView::update;
    bool handleMessage(FMessage* message) override;
    void draw(const URect& area) override;
    void setController(GEditUnitController* unit) override;
    void hideSelection(GSelection* selection) override;
    void showSelection(GSelection* selection) override;
    GManipulator* createManipulator(GTool* tool, const UPoint& where) override;
    bool snapPoint(UPoint& point, CmObject* source) override;
    bool getObjectRect(CmObject* object, URect& rect) override;
    bool getSelectionRect(GSelection* selection, URect& rect) override;
    bool collectObjectsInRect(const URect& rect, CmContainer& list) override;
    CmObject* getObjectAt(const UPoint& where) override;

    // What a press with the tool at the point starts; none leaves it to the base.
    GManipulator* findObjectAt(GTool* tool, const UPoint& point);
    MTimeSignatureEvent* findEventAtPoint(const UPoint& point);
    bool collectEventsInRect(const URect& rect, CmContainer& list);
    void selectAll(bool all);
    // 1 when signatures were deleted, 0 when nothing was.
    int32_t deleteSignatures(GAction* action);
    // A 4/4 at the bar start nearest the column of x + 2. On a bar that already holds a
    // signature that one is selected instead, so that no bar gets two.
    void addSignatureAt(const UPoint& point);

    // The column of a tick position and the tick position of a column.
    int32_t tickToPixel(int32_t ticks) const;
    int32_t pixelToTick(int32_t x) const;
    // The bar start nearest the ticks (half a bar or more goes up), over the signatures
    // without `without` (none: all of them).
    int32_t nearestBarStart(int32_t ticks, const MTimeSignatureEvent* without) const;
    // The event rectangle of a signature at a column.
    URect eventRect(int32_t x) const;
    // The track's signatures in position order (not retained).
    std::vector<MTimeSignatureEvent*> signatures() const;
    MTimeSignatureEvent* signatureAtPosition(int32_t position, const MTimeSignatureEvent* without) const;
    MSignatureTrackEvent* getSignatureTrack() const { return track_; }
    MRoot* getRoot() const { return root_; }
    TSignatureValue* getSelectedBar() const { return selectedBar_; }
    bool isSelectionShown() const { return selectionShown_; }
    void setEventToSelect(MTimeSignatureEvent* event) { eventToSelect_ = event; }
    MTimeSignatureEvent* getEventToSelect() const { return eventToSelect_; }
    // The selected signatures, in selection order.
    std::vector<MTimeSignatureEvent*> selectedSignatures();
    // selectedBar enabled and set for exactly one selected signature, else disabled.
    void syncSelectedBar();

protected:
    // The time view's frame, flags and scale, a copy of the time domain, the same selected-bar
    // value and signature track, each retained again (the destructor releases them), the
    // selection-shown flag, the event to select and the root. The value stays with its owner.
    PSignatureView(const PSignatureView& other);

private:
    void init(MRoot* root);
    void drawSignature(UDrawDevice& port, MTimeSignatureEvent* event, int32_t x, bool framed);
    void redraw();

    TTimeDomain domain_;
    TSignatureValue* selectedBar_ = nullptr;
    MSignatureTrackEvent* track_ = nullptr;
    bool selectionShown_ = true;
    // selectedBar set by the view itself, or a change of it being carried out.
    bool syncing_ = false;
    bool changing_ = false;
    MTimeSignatureEvent* eventToSelect_ = nullptr;
    MRoot* root_ = nullptr; // not retained
};

// Drags one signature to another bar; the track changes once, by the command on release.
class PSignatureMoveManip : public GManipulator {
    LUMETRA_DECLARE_CLASS(PSignatureMoveManip, GManipulator)
public:
    PSignatureMoveManip(PSignatureView* view, const UPoint& point, MTimeSignatureEvent* event);
    PSignatureMoveManip(const PSignatureMoveManip& other) = default;
    CmObject* clone() const override { return new PSignatureMoveManip(*this); }
    bool track() override;
    // Where the drag was let go, in the view: the position change and its command.
    void finish(const UPoint& last);
    MTimeSignatureEvent* getEvent() const { return event_; }

private:
    MTimeSignatureEvent* event_;
};

void registerSignatureViewClasses();

} // namespace lumetra
