#pragma once
// The stroke and curve tools of the MIDI editors. What they draw in a lane belongs to the
// lane editing; here they are the tools the lanes recognise.

#include <cstdint>

#include "framework/editors/GTool.h"

namespace lumetra {

class PStrokeTool : public GTool {
    LUMETRA_DECLARE_CLASS(PStrokeTool, GTool)
public:
    explicit PStrokeTool(UView* view = nullptr) : GTool(view) {}
    CmObject* clone() const override { return new PStrokeTool(*this); }
    const char* getIdentifier() const override { return "Stroke"; }
};

class PCurveTool : public GTool {
    LUMETRA_DECLARE_CLASS(PCurveTool, GTool)
public:
    // Modes 0 and 1 draw values in lanes; the others shape notes.
    explicit PCurveTool(int32_t mode = 0, UView* view = nullptr) : GTool(view), mode_(mode) {}
    CmObject* clone() const override { return new PCurveTool(*this); }
    const char* getIdentifier() const override { return "Curve"; }
    int32_t getMode() const { return mode_; }
    void setMode(int32_t mode) { mode_ = mode; }

private:
    int32_t mode_;
};

// Whether the tool draws values in a controller lane: exactly the draw or the stroke tool,
// or a curve tool (or a kind of it) in mode 0 or 1.
bool drawsInLanes(const GTool* tool);

void registerMidiEditToolClasses();

} // namespace lumetra
