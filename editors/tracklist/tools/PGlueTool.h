#pragma once
// The glue tool ("Glue Tool"): a click on an object sends "Edit"/"Glue" with the object
// and the point to the view, which joins the object with its neighbour. Nothing is
// tracked after the press.

#include <cstdint>

#include "framework/editors/GTool.h"

namespace lumetra {

class PGlueTool : public GTool {
    LUMETRA_DECLARE_CLASS(PGlueTool, GTool)
public:
    // The program's cursor resource of the tool.
    static constexpr int32_t kCursorResource = 1021;

    explicit PGlueTool(UView* view = nullptr) : GTool(view) {}
    CmObject* clone() const override { return new PGlueTool(*this); }

    // None on empty space; otherwise the action goes out and the press is consumed.
    GManipulator* mouseDown(GViewer* viewer, const UPoint& where) override;
    UCursor* getCursor(const UPoint& where) override;
    UBitmap* getIcon() const override { return findEditorBitmap("bmGlueTool"); }
    const char* getTitle() const override;
    const char* getIdentifier() const override { return "Glue Tool"; }
};

void registerGlueToolClasses();

} // namespace lumetra
