#pragma once
// The zoom tool ("Zoom Tool") of the time views: a click zooms the time axis in or out
// around the clicked time, a drag pulls a rubber band whose span and height become the
// visible area, and Command or a plain double click takes back the last rubber-band zoom
// (or, with none to take back, zooms out both ways). The vertical part is asked of the
// view with the message "Zoom Vertical"; the restore record lives in the editor controller.

#include <cstdint>

#include "framework/editors/GTool.h"

namespace lumetra {

class PTimeEditController;
class PTimeView;
class TTime;

class PZoomTool : public GTool {
    LUMETRA_DECLARE_CLASS(PZoomTool, GTool)
public:
    static constexpr int32_t kCursor = 15;
    // A band narrower than this still shows this many pixels.
    static constexpr int32_t kMinBandWidth = 5;
    static constexpr float kZoomOutFactor = 2.0f;
    static constexpr float kZoomInFactor = 0.5f;

    explicit PZoomTool(UView* view = nullptr) : GTool(view) {}
    CmObject* clone() const override { return new PZoomTool(*this); }

    GManipulator* mouseDown(GViewer* viewer, const UPoint& where) override;
    // A finished rubber band zooms to its rectangle; any other manipulator applies itself.
    bool applyManipulation(GManipulator* manipulator) override;
    bool manipulatorDone(GManipulator* manipulator) { return applyManipulation(manipulator); }
    UCursor* getCursor(const UPoint& where) override;
    UBitmap* getIcon() const override { return findEditorBitmap("bmZoomTool"); }
    const char* getTitle() const override;
    const char* getIdentifier() const override { return "Zoom Tool"; }

private:
    // Command or a plain double click: the restore, else a zoom out of both axes.
    static void restoreOrZoomOut(PTimeView* view, PTimeEditController* editor, const TTime& clicked);
};

void registerZoomToolClasses();

} // namespace lumetra
