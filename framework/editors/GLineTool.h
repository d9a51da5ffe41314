#pragma once
// The line tool: a press starts a rubber line from the press point, which the view applies
// when the mouse is released (an automation lane replaces its points under the line).

#include "framework/editors/GTool.h"

namespace lumetra {

class GLineTool : public GTool {
    LUMETRA_DECLARE_CLASS(GLineTool, GTool)
public:
    static constexpr int32_t kCursor = 1;

    explicit GLineTool(UView* view = nullptr) : GTool(view) {}
    CmObject* clone() const override { return new GLineTool(*this); }
    // A line manipulator from the press point.
    GManipulator* mouseDown(GViewer* viewer, const UPoint& where) override;
    UCursor* getCursor(const UPoint& where) override;
    UBitmap* getIcon() const override { return findEditorBitmap("bmLineIcon"); }
    const char* getTitle() const override;
    const char* getIdentifier() const override { return "Line Tool"; }
};

} // namespace lumetra
