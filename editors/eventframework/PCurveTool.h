#pragma once
// The curve tool of the time-based editors: one button with seven modes. "Draw" and
// "Paint" leave the press to the view's direct manipulation; "Line", "Parabola", "Sine",
// "Triangle" and "Square" drag a shape through a time curve manipulator, which the view
// applies on release.

#include "framework/editors/GTool.h"

namespace lumetra {

class FMessage;

class PCurveTool : public GTool {
    LUMETRA_DECLARE_CLASS(PCurveTool, GTool)
public:
    enum : int32_t { kDraw = 0, kPaint = 1, kLine = 2, kParabola = 3, kSine = 4, kTriangle = 5, kSquare = 6 };
    static constexpr int32_t kModeCount = 7;

    explicit PCurveTool(UView* view = nullptr) : GTool(view) {}
    CmObject* clone() const override { return new PCurveTool(*this); }

    int32_t getMode() const { return mode_; }
    // A mode outside 0 .. 6 is ignored.
    void setMode(int32_t mode)
    {
        if (mode >= kDraw && mode < kModeCount)
            mode_ = mode;
    }
    // A shape is chosen: the modes that drag a curve rather than draw points.
    bool hasShape() const { return mode_ >= kLine && mode_ < kModeCount; }
    // "ToolConfigure" sets the mode from its "OptionTag".
    bool handleMessage(FMessage* message) override;
    // None: only the time curve tool makes manipulators.
    GManipulator* mouseDown(GViewer*, const UPoint&) override { return nullptr; }
    UCursor* getCursor(const UPoint& where) override;
    UBitmap* getIcon() const override;
    const char* getTitle() const override { return getModeTitle(mode_); }
    const char* getIdentifier() const override { return "Draw Tool"; }
    // The translated title of a mode; none outside 0 .. 6.
    static const char* getModeTitle(int32_t mode);

private:
    int32_t mode_ = kDraw;
};

class PTimeCurveTool : public PCurveTool {
    LUMETRA_DECLARE_CLASS(PTimeCurveTool, PCurveTool)
public:
    explicit PTimeCurveTool(UView* view = nullptr) : PCurveTool(view) {}
    CmObject* clone() const override { return new PTimeCurveTool(*this); }
    // Draw and Paint: a direct manipulator; a shape: a time curve manipulator over the
    // mode's interpolator from (0, 0) to (1, 1) when the viewer is a time view.
    GManipulator* mouseDown(GViewer* viewer, const UPoint& where) override;
};

} // namespace lumetra
