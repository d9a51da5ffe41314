#pragma once
// A view that shows the curve of an interpolator, and the editor that lets the mouse pick,
// drag, create and delete its points.
//
// The view draws a private copy of the model whose frame is rescaled to the view's pixel
// size, so that drawing and hit testing work in pixels; edits change the model and the
// copy side by side. The model is reached through a preset pointer, so that every view of
// one curve hears of its changes and follows when the curve is replaced.

#include "foundation/presets/FPresetPointer.h"
#include "ui/windows/UView.h"

#include <cstdint>

namespace lumetra {

class MInterpolator;
class UDrawDevice;

class MCurveView : public UView {
    LUMETRA_DECLARE_CLASS(MCurveView, UView)
public:
    // The curve flags.
    static constexpr int16_t kEndPointHandles = 0x1; // the first and last points too
    static constexpr int16_t kDrawHandles = 0x2;
    static constexpr int16_t kCreateOnClick = 0x4; // a click away from every point adds one
    // Styles: plain, framed in black, and from 2 on inset by 2 pixels in a list-box frame.
    static constexpr int32_t kStylePlain = 0;
    static constexpr int32_t kStyleFramed = 1;
    static constexpr int32_t kStyleListBox = 2;
    static constexpr int32_t kHandleRadius = 3;
    // A curve value as a pixel coordinate, truncated toward zero; values far outside any
    // device are kept where the conversion is defined.
    static int32_t toPixel(double value);

    // Without a model (the class factory's): the view shows its background only and
    // ignores the mouse.
    MCurveView() = default;
    // The copy is taken at once; no handles are drawn.
    MCurveView(const URect& frame, MInterpolator* model, int32_t colour, int32_t style);
    ~MCurveView() override;

    // The model announced a change: a new copy, an immediate redraw in a shown window,
    // then the view's own dependents hear hint 1. Other senders are ignored.
    void update(CmObject* sender, int32_t hint) override;
    using UView::update;
    void draw(const URect& area) override;
    // The list-box frame of styles 2 and above.
    bool drawBackground(const URect& area) override;
    // A change of size rescales the copy.
    void onResized(const URect& oldBounds) override;
    // Styles 0 and 1 use the whole frame, the others inset it by 2 pixels.
    void updateBounds() override;

    MInterpolator* getModel() const;
    // The pixel-space copy (frame 0..width by 0..height); null without a model.
    MInterpolator* getCopy() const { return copy_; }
    int32_t getColour() const { return colour_; }
    int32_t getStyle() const { return style_; }
    int16_t getCurveFlags() const { return curveFlags_; }
    void setCurveFlags(int16_t flags) { curveFlags_ = flags; }

    // Draws at once through an offscreen, or only invalidates while updates are deferred.
    void redrawNow();

protected:
    // Brings the copy's frame to the bounds' size (taking a new clone of the model first
    // when asked to) and recomputes it.
    void syncCopy(bool takeNewCopy);
    void drawFill(UDrawDevice& device);
    void drawCurve(UDrawDevice& device);
    // The point handles of kDrawHandles (the end points too with kEndPointHandles).
    void drawHandles(UDrawDevice& device);
    // The model point and the copy point of a pixel (y counted downwards).
    void pixelToPoints(const UPoint& pixel, double& modelX, double& modelY, double& copyX, double& copyY) const;

    MInterpolator* copy_ = nullptr; // owned
    int32_t colour_ = 0;
    int32_t style_ = 0;
    int16_t curveFlags_ = 0;
    FPresetPointer model_;
};

class MCurveEditor : public MCurveView {
    LUMETRA_DECLARE_CLASS(MCurveEditor, MCurveView)
public:
    // How far (in pixels, horizontally) a click may lie from a point to pick it, and how
    // far beyond the view a dragged point must go to be deleted.
    static constexpr int32_t kPickDistance = 15;
    static constexpr int32_t kDeleteMargin = 18;
    // End-point mode bit: the first and last points may move vertically.
    static constexpr int16_t kEndPointsMoveVertically = 0x2;

    MCurveEditor() = default;
    // As the view, with handles drawn.
    MCurveEditor(const URect& frame, MInterpolator* model, int32_t colour, int32_t style);

    // Picks, drags, creates or deletes a point until the button goes up; the view
    // announces its change (hint 1) at the end.
    bool onMouseDown(const UPoint& where) override;

    // The index of the point nearest in x to the pixel, within the pick distance; beyond
    // it -1 with kCreateOnClick, else the nearest anyway. Ties keep the left point.
    int32_t hitTest(const UPoint& pixel) const;
    // Moves the dragged point to the pixel or creates a point there, in the model and the
    // copy; the model then tells everyone but this view.
    void movePointTo(const UPoint& pixel, bool create);

    // A non-zero mode also lets the end points be picked (for good).
    void setEndPointMode(int16_t mode);
    int16_t getEndPointMode() const { return endPointMode_; }
    void setMinimumPointCount(int16_t count) { minimumPointCount_ = count; }
    int16_t getMinimumPointCount() const { return minimumPointCount_; }
    int32_t getDragIndex() const { return dragIndex_; }

protected:
    int32_t dragIndex_ = 0;
    int16_t endPointMode_ = 0;
    int16_t minimumPointCount_ = 2;
};

void registerCurveViewClasses();

} // namespace lumetra
