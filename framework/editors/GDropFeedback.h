#pragma once
// Where dragged objects would land in a viewer: the outline of the objects at the drop
// position, a plus sign beside the mouse while the drag copies and a label with the
// viewer's text for the position. The viewer makes one when a drag enters and hands it to
// the drag, which shows, moves and erases it (its show, update and hide); the drop uses one
// to compute the same position. Moving redraws the old and new marks at once through one
// offscreen.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UDragPack.h"

namespace lumetra {

class GViewer;
class UDrawDevice;

class GDropFeedback : public UDragFeedback {
public:
    static constexpr uint32_t kCopySign = 0x1;
    static constexpr int32_t kSignSize = 9;
    static constexpr int32_t kFont = 5;

    GDropFeedback(GViewer* viewer, UDragPack* drag);
    ~GDropFeedback() override = default;

    // The drag's calls while this viewer is its target.
    void show(UDragPack* drag, UView*) final { show(drag); }
    void hide(UDragPack*, UView*) final { erase(); }
    void update(UDragPack* drag, UView*, const UPoint& mouse) final { move(drag, mouse); }

    virtual void show(UDragPack* drag);
    virtual void erase();
    // The mouse is global.
    virtual void move(UDragPack* drag, const UPoint& mouse);
    // The outline at the position (in `rect`), drawn when asked.
    virtual void drawOutline(UDragPack* drag, URect& rect, bool draw);

    // The drop position of a global mouse point; true when it differs from the stored one.
    bool computePosition(UDragPack* drag, const UPoint& mouse, UPoint& out) const;
    const UPoint& getPosition() const { return position_; }
    const UPoint& getGrabOffset() const { return grab_; }
    const UPoint& getExtent() const { return extent_; }
    const URect& getDrawnArea() const { return drawn_; }
    const CmStr& getLabelText() const { return label_; }
    uint32_t getOptions() const { return options_; }
    // Empty without a text or without the copy sign.
    URect getLabelRect() const;
    URect getSignRect() const;

protected:
    GViewer* getViewer() const { return view_; }

private:
    // The drag's start mouse position in view coordinates.
    UPoint startOf(const UDragPack& drag) const;
    // Reads the label text and the sign option for the position and the drag.
    void prepareMarks(UDragPack* drag, const UPoint& mouse);
    void drawMarks(UDragPack* drag);

    GViewer* view_;
    UPoint grab_;
    UPoint extent_;
    UPoint position_;
    UPoint mouse_;
    URect drawn_;
    CmStr label_;
    uint32_t options_ = 0;
};

} // namespace lumetra
