#pragma once
// A stroke of the drum editor's stroke tool: from the press along a horizontal drag it
// inserts notes of the pressed row on its grid times, or deletes them when the press hit a
// note of the row. Every note appears or goes at once; the whole stroke is one undo step
// "Insert Notes" or "Delete Notes".

#include <cstdint>
#include <vector>

#include "framework/editors/GManipulator.h"

namespace lumetra {

class MCommand;
class MDataNode;
class MMacroCommand;
class MMidiNote;
class PDrumViewer;

class PStrokeManipulator : public GManipulator {
    LUMETRA_DECLARE_CLASS(PStrokeManipulator, GManipulator)
public:
    // A note of the row starts at a time when it lies this close to it: at the press, and
    // along the drag.
    static constexpr double kPressTolerance = 0.0001;
    static constexpr double kStrokeTolerance = 0.00001;

    PStrokeManipulator(PDrumViewer* viewer, const UPoint& press);
    CmObject* clone() const override { return nullptr; }

    // The whole stroke, until the button goes up (one press without snap).
    bool track() override;
    bool wasAuditioned() const { return auditioned_; }

    // The first note of the pitch in the node that starts at or after the time less the
    // tolerance; none.
    static MMidiNote* rowNoteFrom(MDataNode* node, int32_t pitch, double local, double tolerance);

private:
    class Action;
    class InsertAction;
    class DeleteAction;
    PDrumViewer* viewer_; // the view that pressed
    bool auditioned_ = false;
};

void registerStrokeManipulatorClasses();

} // namespace lumetra
