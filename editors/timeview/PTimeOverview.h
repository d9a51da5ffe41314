#pragma once
// The overview strip of a time-based editor: a thin time view on a scale of its own that
// always shows the editor's whole range, with a box for the part the editor shows.
// Dragging the box scrolls the editor, dragging its edges zooms it, and a band dragged in
// the upper half shows a new range. The project window's and the sample editor's
// overviews derive from it and draw their content.

#include <cstdint>

#include "editors/timeview/PTimeView.h"

namespace lumetra {

class PTimeEditController;
class TTimeValue;

class PTimeOverview : public PTimeView {
    LUMETRA_DECLARE_CLASS(PTimeOverview, PTimeView)
public:
    static constexpr int32_t kEdgeReach = 10;
    static constexpr int32_t kNarrowBox = 3;
    static constexpr int32_t kBoxOuterColor = 18;
    static constexpr int32_t kBoxInnerColor = 19;
    static constexpr int32_t kEdgeCursor = 6;
    static constexpr int32_t kMoveCursor = 5;
    static constexpr int16_t kBandFlags = int16_t(0x8004);

    PTimeOverview() = default;
    PTimeOverview(const URect& rect, const char* name, PTimeEditController* controller);
    ~PTimeOverview() override;

    virtual void drawOverviewContent(UDrawDevice&, const URect&) {}
    virtual void fitToWidth();
    // The box of the visible range on the overview's own scale.
    void boxPixels(int32_t& x0, int32_t& x1) const;
    PTimeEditController* getEditController() const { return controller_; }

    using PTimeView::update;
    void update(CmObject* sender, int32_t hint) override;
    void draw(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    bool onMouseMove(const UPoint& where) override;
    void onResized(const URect& oldBounds) override;

private:
    void dragBox(const UPoint& where);
    void dragBand(const UPoint& where);

    TTimeValue* visibleStart_ = nullptr;
    TTimeValue* visibleEnd_ = nullptr;
    PTimeEditController* controller_ = nullptr; // not retained
};

void registerTimeOverviewClasses();

} // namespace lumetra
