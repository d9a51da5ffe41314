#pragma once
// The event area of the marker track's row in the project window: position and
// locator markers as a thin bar with their number and name, cycle markers as a
// span between two bars with a line across the middle, and the handles of a
// selected cycle marker. The later of two overlapping markers is the one the
// mouse hits. PMarkerEventImage draws one marker; the view walks the track and
// lays the markers out on the time scale.

#include "editors/eventframework/MEventImage.h"
#include "editors/tracklist/PTrackView.h"

namespace lumetra {

class MMarkerEvent;
class MMarkerTrackEvent;
class PTimeEditController;

class PMarkerTrackView : public PTrackView {
    LUMETRA_DECLARE_CLASS(PMarkerTrackView, PTrackView)
public:
    // A position or locator marker occupies this many pixels from its position.
    static constexpr int32_t kPointWidth = 10;
    // A cycle marker's rectangle reaches this far right of its end.
    static constexpr int32_t kCycleEndSlack = 2;

    // The class factory's view: no track.
    PMarkerTrackView() = default;
    // Over the marker track's node, drawing through its own marker image.
    PMarkerTrackView(MMarkerTrackEvent* track, MEditContext* context);
    CmObject* clone() const override;

    // The marker under the x of the point (its y is not looked at): of
    // overlapping markers the later one in start order; none when no marker's
    // span holds the x.
    MMarkerEvent* eventAt(const UPoint& point);
    bool findEventAt(const UPoint& point, MEvent*& event, MEditContext*& context) override;
    // Position and locator markers: their 10 pixels; cycle markers: start to end
    // + 2; from 2 to the height - 2.
    bool getEventRect(MEvent* event, MEditContext* context, URect& rect,
                      const MEventDisplay* display = nullptr) override;
    // From the first selected marker's start to the furthest right any selected
    // marker reaches, the full height; false and empty without a selected marker.
    bool getSelectionRect(GSelection* selection, URect& rect) override;
    // The markers in start order up to the first that starts right of the area.
    void drawEvents(UDrawDevice& port, const URect& area) override;
    // A change of the track's node redraws from its changed range's start to the
    // right edge of what shows.
    using PTrackView::update;
    void update(CmObject* sender, int32_t hint) override;

    // A double-click beside the markers: the track view list's range from the start of
    // the marker left of the point (0 s when none) to the first marker starting right of
    // it. False (nothing done) without a list as the parent or a marker right of the point.
    bool selectBetweenMarkers(const UPoint& point);

    // The x of a time in project seconds on the view's time scale.
    int32_t xOfGlobal(double seconds) const;
    // The x span a marker occupies; false when it is no marker or there is no
    // scale.
    bool markerSpan(MMarkerEvent* marker, MEditContext* context, int32_t& left, int32_t& right) const;

    // The "Track View" and "Track Control View" factories for
    // "MMarkerTrackEvent".
    static CmObject* create(CmObject* track, CmObject* context);
    static CmObject* createControls(CmObject* track, CmObject* context);
    static bool startup();

protected:
    PMarkerTrackView(const PMarkerTrackView& other);
};

class PMarkerEventImage : public MEventImage {
    LUMETRA_DECLARE_CLASS(PMarkerEventImage, MEventImage)
public:
    // Palette colours.
    static constexpr int32_t kTextColour = 0;
    static constexpr int32_t kCycleColour = 10;
    static constexpr int32_t kSelectedColour = 12;
    static constexpr int32_t kLocatorColour = 15;
    static constexpr int32_t kPositionColour = 18;
    static constexpr int32_t kTextBoxWidth = 50;
    static constexpr int32_t kHandleSize = 8;
    // A cycle marker shows handles only in a rectangle at least this high and
    // wider.
    static constexpr int32_t kHandleRoom = 16;

    explicit PMarkerEventImage(MTimeView* viewer = nullptr) : MEventImage(viewer) {}
    CmObject* clone() const override { return new PMarkerEventImage(*this); }

    // Markers only; anything else draws nothing and answers false.
    bool drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& eventRect,
                   const URect& drawRect, const URect& visibleRect, const MEventDisplay* display = nullptr) override;

    // A press of the select tool on a marker makes it the only selected one (shift leaves
    // the selection to the base), and a double-click acts on it; then the base decides.
    GManipulator* findManipulator(GTool* tool, const UPoint& point) override;
    // What a double-click on a marker does: a cycle marker takes the locators (start and
    // end, without locating), or with the option key zooms the editor to its span with a
    // twentieth of it as margin on each side; any other marker locates the transport to
    // its start. False when nothing was done (an option double-click without an editor).
    static bool doubleClickMarker(MMarkerEvent* marker, MEditContext* context, bool option,
                                  PTimeEditController* editor = nullptr);

    // Whether a selected cycle marker in this rectangle shows its handles.
    static bool hasRoomForHandles(const URect& rect);
    // The number as the row shows it.
    static void formatId(int32_t id, char* text, size_t size);

private:
    void drawCycle(MMarkerEvent* marker, UDrawDevice& port, const URect& rect, const URect& visible, bool selected);
    void drawPoint(MMarkerEvent* marker, UDrawDevice& port, const URect& rect, bool selected);
};

void registerMarkerViewClasses();

} // namespace lumetra
