#pragma once
// The stroke tool of the MIDI editors and the test of the tools that draw in lanes. What
// they draw in a lane belongs to the lane editing; here they are the tools the lanes
// recognise.

#include <cstdint>

#include "editors/eventframework/PCurveTool.h"
#include "framework/editors/GTool.h"

namespace lumetra {

class PStrokeTool : public GTool {
    LUMETRA_DECLARE_CLASS(PStrokeTool, GTool)
public:
    explicit PStrokeTool(UView* view = nullptr) : GTool(view) {}
    CmObject* clone() const override { return new PStrokeTool(*this); }
    const char* getIdentifier() const override { return "Stroke"; }
};

// Whether the tool draws values in a controller lane: exactly the draw or the stroke tool,
// or a curve tool (or a kind of it) in mode 0 or 1.
bool drawsInLanes(const GTool* tool);

void registerMidiEditToolClasses();

} // namespace lumetra
