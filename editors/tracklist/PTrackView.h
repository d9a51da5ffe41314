#pragma once
// The view of one row of the project window: a time view over one track's events, made by
// the component manager under "Track View" for a track event's class. It knows the track
// list entry of its row and draws each event as a rectangle over the row's height.

#include "editors/eventframework/MTimeView.h"

namespace lumetra {

class PTrackListEntry;
class MTrackEvent;

class PTrackView : public MTimeView {
    LUMETRA_DECLARE_CLASS(PTrackView, MTimeView)
public:
    PTrackView() = default;
    // A row over the context; the context's track event is the row's track.
    PTrackView(const URect& frame, MEditContext* context);
    ~PTrackView() override;
    CmObject* clone() const override { return nullptr; }

    void setEntry(PTrackListEntry* entry) { entry_ = entry; }
    PTrackListEntry* getEntry() const { return entry_; }
    MTrackEvent* getTrackEvent() const;

    bool getEventRect(MEvent* event, MEditContext* context, URect& rect,
                      const MEventDisplay* display = nullptr) override;
    void drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& eventRect,
                   const URect& drawRect, const URect& visibleRect, const MEventDisplay* display = nullptr) override;

    // The list's locator strip and the list's range where it covers this row, behind the
    // row's events.
    void drawBackdropHook(UDrawDevice& port, const URect& area) override;

    // The view factory registered for track events.
    static CmObject* create(CmObject* track, CmObject* context);

private:
    PTrackListEntry* entry_ = nullptr; // not retained
};

} // namespace lumetra
