#pragma once
// The right half of a project window row: a time view over one track's data node that
// draws the track's events along the timeline inside the track view list. Every track
// kind's row view derives from it; the list makes them through the component manager
// under "Track View" for the track event's class. A row shares the list's one selection
// and asks the list for its display settings, so the rows behave as one view.

#include <typeinfo>

#include "editors/eventframework/MTimeView.h"

namespace lumetra {

class PTrackListEntry;
class MTrackEvent;

class PTrackView : public MTimeView {
    LUMETRA_DECLARE_CLASS(PTrackView, MTimeView)
public:
    static constexpr int32_t kDefaultWidth = 2000;
    static constexpr int32_t kDefaultHeight = 25;
    // Events are inset this far from the row's top and bottom.
    static constexpr int32_t kEventInset = 2;
    static constexpr int32_t kTopLineColour = 7;
    static constexpr int32_t kBottomLineColour = 1;

    // The class factory's empty view.
    PTrackView() = default;
    // Over (0, 0, 2000, 25), with the context as its first context and the track's data
    // node as the observed object; selected events are drawn highlighted.
    PTrackView(MTrackEvent* track, MEditContext* context);
    // Leaves the entry's views and lets the entry go.
    ~PTrackView() override;
    // Only the class itself: a kind below it without a clone of its own answers none.
    CmObject* clone() const override
    {
        return typeid(*this) == typeid(PTrackView) ? new PTrackView(*this) : nullptr;
    }

    // Retains the new entry and releases the old one.
    virtual void setEntry(PTrackListEntry* entry);
    PTrackListEntry* getEntry() const { return entry_; }
    MTrackEvent* getTrackEvent() const;
    // The context an event of this row is edited in: the current one when the event lies
    // in its node, else the parent time view's choice, else the current one.
    virtual MEditContext* getContextFor(MEvent* event);

    // Row separator lines, for every row at once.
    static void setDrawRowLines(bool on);
    static bool isDrawRowLines();
    // Has the parent track view list refresh its rows on its next idle pass.
    void requestListRefresh();

    // The parent time view's selection: all rows share the list's.
    GSelection* getSelection() override;
    // Drawn at once through an offscreen of the parent: the parent's background for the
    // area, this row's events, then the parent's overlay. Only invalidated while the
    // window defers updates.
    bool update(const URect& area) override;
    using MTimeView::update;

    // Only the row lines: the background comes from the parent list.
    void drawBackdrop(UDrawDevice& port, const URect& area) override;
    void drawOverlay(UDrawDevice&, const URect&) override {}
    // Without an event image, a plain box in the highlight colour when selected.
    void drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& eventRect,
                   const URect& drawRect, const URect& visibleRect, const MEventDisplay* display = nullptr) override;
    // From 2 to height - 2 between the event's start and end on the time scale.
    bool getEventRect(MEvent* event, MEditContext* context, URect& rect,
                      const MEventDisplay* display = nullptr) override;
    // The span of the selected events of the current context: (smallest x, 0, largest x,
    // height); cleared and false when it is empty. Without a selection the view's own.
    bool getSelectionRect(GSelection* selection, URect& rect) override;
    // The earliest start and latest end of the selected events of the current context;
    // a selection that is not of events goes to the time view.
    bool getSelectionTimeRange(GSelection* selection, TTime& start, TTime& end);
    // The parent's range rectangle where the range covers this row, in this row's
    // coordinates over its full height.
    bool getRangeSelectionRect(URect& rect) override;
    // Answered by the parent time view when there is one.
    double getScaleFactor() const override;
    int32_t getSelectToolOption() const override;

    // A dropped object fits when the track is not locked and the current context's event
    // operations take it.
    bool acceptObject(const UPoint& where, CmObject* object) override;

    // The view factory registered for track events.
    static CmObject* create(CmObject* track, CmObject* context);

protected:
    // The time view's copy, observing the same track node, and the same entry (retained); the
    // copy is not one of the entry's views and sits in no list.
    PTrackView(const PTrackView& other);

private:
    MTimeView* parentTimeView() const;
    // Smallest start and largest end of the selected events of the current context, in
    // project seconds; false when none is selected.
    bool selectedSpan(GSelection* selection, double& start, double& end);

    PTrackListEntry* entry_ = nullptr; // retained
};

} // namespace lumetra
