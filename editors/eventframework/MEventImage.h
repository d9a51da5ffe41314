#pragma once
// The per-view object that draws the events of a time view: a framed, bevelled, filled box
// with the event's marks, name and lock, the shading of overlaps, the tint of the range
// selection, the content that derived images draw inside it and the sizing handles of a
// selected event; and the event colour lookup through the 'Colr' and 'Farb' attributes.

#include <cstdint>

#include "editors/eventframework/MEventDisplay.h"
#include "foundation/object/FShared.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class GManipulator;
class GTool;
class MEditContext;
class MEvent;
class MTimeView;
class UDrawDevice;

class MEventImage : public FShared {
    LUMETRA_DECLARE_CLASS(MEventImage, FShared)
public:
    // Attribute ids, first character in the lowest byte.
    static constexpr uint32_t kColorAttribute = 0x726C6F43;    // 'Colr': 0xRRGGBB
    static constexpr uint32_t kColorIndexAttribute = 0x62726146; // 'Farb': index into the set
    static constexpr uint32_t kEventColorsAttribute = 0x6F437645; // 'EvCo': the root's set
    static constexpr int32_t kStartSide = 1;
    static constexpr int32_t kEndSide = 2;
    // Viewer flag under which no event draws as selected (drag feedback).
    static constexpr uint32_t kNoSelectionDisplay = 0x200;
    // Hit codes of the size handles.
    static constexpr int32_t kAwayFromEdge = 4;
    // Sizing manipulator modes.
    static constexpr uint32_t kSizeStart = 1;
    static constexpr uint32_t kSizeEnd = 4;
    static constexpr uint32_t kSizeSelection = 0x10;
    static constexpr uint32_t kSizeStretch = 0x80;
    // Below this many selected events sizing is live; above it a rubber band.
    static constexpr int32_t kLiveSizingLimit = 10;
    static constexpr int32_t kSmallEvent = 16;
    static constexpr int32_t kStretchCursor = 1027;
    static constexpr int32_t kSizeThemeCursor = 6;

    // An image made by class name has no viewer: it draws nothing.
    explicit MEventImage(MTimeView* viewer = nullptr) : viewer_(viewer) {}
    MEventImage(const MEventImage& other) : FShared(other), viewer_(other.viewer_) {}
    CmObject* clone() const override { return new MEventImage(*this); }

    MTimeView* getViewer() const { return viewer_; }

    // False when nothing was drawn. The display state stands for the event's own where set.
    virtual bool drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& eventRect,
                           const URect& drawRect, const URect& visibleRect, const MEventDisplay* display = nullptr);
    virtual void drawContent(MEvent*, MEditContext*, UDrawDevice&, const URect&, const URect&, const URect&) {}
    virtual bool hasSizeHandle(MEvent*, int32_t) { return true; }
    // The manipulator a click with the tool starts at the point (the caller releases it),
    // or none for the tool's own behaviour.
    virtual GManipulator* findManipulator(GTool* tool, const UPoint& point);
    virtual GManipulator* createEventByDrawing(GTool* tool, const UPoint& point);
    // True when the sizing cursor was set.
    virtual bool updateCursor(const UPoint& point);
    virtual GManipulator* findSizeManipulator(GTool* tool, const UPoint& point);
    virtual bool isOverSizeHandle(const UPoint& point);
    // 0, or the side hit (1 start, 2 end) plus 4 when the handle lies away from the edge.
    virtual int32_t hitSizeHandle(MEditContext* context, MEvent* event, const UPoint& point, URect* rect);

    // Draws the handle of each side in the mask that touches the visible rectangle.
    void drawHandles(UDrawDevice& port, const URect& eventRect, const URect& visibleRect, int32_t sides, bool muted);

    // The fill of the event's box: its own colour while backgrounds are colourised and one
    // is found that is not black, else the scheme's default.
    UColor getEventColor(MEvent* event, MEditContext* context) const;
    // The colour of what is drawn inside the box: the found colour while backgrounds are
    // not colourised, else black.
    UColor getContentColor(MEvent* event, MEditContext* context) const;
    // The colour given to the event, else to the events that hold it.
    static bool lookupEventColor(UColor& out, MEvent* event, MEditContext* context);

    bool isShownSelected(MEvent* event) const;

    static constexpr const char* kSlipModifier = "Slip Event";

protected:
    GManipulator* createBetweenLocators(const UPoint& point);
    GManipulator* slipAt(const UPoint& point);

private:
    MTimeView* viewer_;
};

void registerEventImageClasses();

} // namespace lumetra
