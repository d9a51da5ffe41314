#pragma once
// "Merge Midi": the project's MIDI between the left and right locators rendered into one
// new part "Merged" on the selected MIDI track (or on a new MIDI track), one undo step;
// and the action interpreter through which the project window reaches it.

#include "model/MProjectActionInterpreter.h"

#include <cstdint>

namespace lumetra {

class GAction;
class MEditContextHolder;

// 1 done (or possible), 0 no MIDI track or cancelled, -1 the locators reversed.
int32_t mergeMidi(MEditContextHolder& holder, GAction* action, bool query);

class MMidiActionInterpreter : public MProjectActionInterpreter {
public:
    // "MIDI" / "Merge Midi" goes to the merge; everything else is not handled (0).
    int32_t interpret(CmObject* view, GAction* action, bool checkOnly) override;
};

// The start-up hook "MMidiActionInterpreter": registers one interpreter.
bool registerMidiActionInterpreter();

} // namespace lumetra
