#pragma once
// The drum editor's stroke tool and the test of the tools that draw in lanes. What they
// draw in a lane belongs to the lane editing; a press of the stroke tool in a drum display
// inserts or deletes the notes of one row along the drag (PStrokeManipulator).

#include <cstdint>

#include "editors/eventframework/PCurveTool.h"
#include "framework/editors/GTool.h"

namespace lumetra {

class PStrokeTool : public GTool {
    LUMETRA_DECLARE_CLASS(PStrokeTool, GTool)
public:
    static constexpr const char* kIdentifier = "Stroke Tool";
    explicit PStrokeTool(UView* view = nullptr) : GTool(view) {}
    CmObject* clone() const override { return new PStrokeTool(*this); }
    // A stroke in a drum display; none in any other view.
    GManipulator* mouseDown(GViewer* viewer, const UPoint& where) override;
    // The skin's "curStroke" with a reference of the caller's.
    UCursor* getCursor(const UPoint& where) override;
    UBitmap* getIcon() const override;
    const char* getTitle() const override;
    const char* getIdentifier() const override { return kIdentifier; }
};

// Whether the tool draws values in a controller lane: exactly the draw or the stroke tool,
// or a curve tool (or a kind of it) in mode 0 or 1.
bool drawsInLanes(const GTool* tool);

void registerMidiEditToolClasses();

} // namespace lumetra
