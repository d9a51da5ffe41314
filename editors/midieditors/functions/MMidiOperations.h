#pragma once
// The MIDI functions' operations: the MIDI menu's functions ("Quantize", "Legato" and the
// rest) answered for the parts an editor shows or the parts selected in the project
// window, each run one undoable action. Installed over the MIDI part and track events'
// own operations, which stay the bases for everything else.

#include "editors/midieditors/functions/MMidiFunctionScope.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"

#include <cstdint>

namespace lumetra {

class CmObject;
class GAction;
class MContext;
class MEvent;

// performAction's answer: 1 handled (or enabled), 0 not handled, -1 not possible or
// cancelled. extra is the framework's message (a query or a perform); holder the window's
// MEditContextHolder.
int32_t performMidiFunction(CmObject* holder, GAction* action, CmObject* extra);
// Whether the "MIDI" action names one of the functions built here.
bool isMidiFunction(const char* name);
// "Logical Preset" runs the logical editor's current preset (applyLogicalPreset).

// A new empty MIDI part (the caller owns it) named after the context's track and in the
// context's time domain, when the context's event holds parts (a track); none otherwise.
MEvent* createMidiPart(const MContext& context);

template <class Base>
class MMidiOperations : public Base {
public:
    static MMidiOperations& get()
    {
        static MMidiOperations* operations = new MMidiOperations; // never destroyed
        return *operations;
    }
    int32_t performAction(CmObject* holder, GAction* action, CmObject* extra) override
    {
        return performMidiFunction(holder, action, extra);
    }
    // The draw tool's new event: a part on a track.
    MEvent* createEvent(const MContext& context, int32_t) override { return createMidiPart(context); }
};

using MMidiPartFunctionOperations = MMidiOperations<MMidiPartOperations>;
using MMidiTrackFunctionOperations = MMidiOperations<MMidiTrackOperations>;

// Installs both on MMidiPartEvent and MMidiTrackEvent.
void installMidiOperations();

} // namespace lumetra
