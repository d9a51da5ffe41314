#pragma once
// How event images draw what all events share: body, bevel, labels, overlaps, range tint,
// handles and the default colour. One process-wide scheme, replaceable by the application.

#include <cstdint>

#include "ui/draw/UGeometry.h"

namespace lumetra {

class MEditContext;
class MEvent;
class MTimeView;
class UColor;
class UDrawDevice;

class MEventImageScheme {
public:
    static constexpr int32_t kHandleSize = 8;
    static constexpr int32_t kShowNamesTag = 123;

    MEventImageScheme() = default;
    MEventImageScheme(const MEventImageScheme&) = delete;
    MEventImageScheme& operator=(const MEventImageScheme&) = delete;
    virtual ~MEventImageScheme() = default;

    // Frames the rectangle and fills what lies two pixels inside; the rectangle shrinks to
    // that. False when it became too narrow for anything after the frame or the bevel.
    virtual bool drawBody(UDrawDevice& port, bool selected, bool muted, URect& rect, const UColor& colour);
    virtual void drawBevel(UDrawDevice& port, const URect& rect);
    // The viewer is the time view the event is drawn in (none: no range selection shows).
    virtual void drawLabels(UDrawDevice& port, MTimeView* viewer, MEvent* event, MEditContext* context,
                            bool selected, const URect& eventRect, const URect& visibleRect);
    virtual bool getContentRect(const URect& eventRect, URect& content);
    virtual void drawOverlaps(UDrawDevice& port, MTimeView* viewer, const URect& eventRect);
    virtual void drawRangeSelection(UDrawDevice& port, MTimeView* viewer, const URect& eventRect,
                                    const URect& drawRect, bool muted);
    virtual bool getHandleRect(const URect& eventRect, int32_t side, URect& handle);
    virtual void drawHandle(UDrawDevice& port, const URect& handle, int32_t side, bool muted);
    virtual bool getDefaultColor(UColor& out);

    // Created on first use.
    static MEventImageScheme& getScheme();
    // Deletes the current scheme; null makes the next getScheme create a base scheme.
    static void setScheme(MEventImageScheme* scheme);
    static bool showsNames();
    static void setShowsNames(bool on);
    static bool initialize();
    static bool terminate();
};

// The start-up and shut-down hooks "MEventImageScheme".
void registerEventImageSchemeHooks();

} // namespace lumetra
