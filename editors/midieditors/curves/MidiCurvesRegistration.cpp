/*
 * Builds the curve classes' registration table on first use, with the fades table listed beside
 * the class registration, and runs it.
 */
#include "editors/midieditors/curves/MidiCurvesRegistration.h"

#include "audio/fades/FadesRegistration.h"
#include "editors/midieditors/curves/MWaveInterpolator.h"

namespace lumetra {

RegistrationTable& midiCurvesRegistrationTable()
{
    static RegistrationTable table("midicurves", {&fadesRegistrationTable()}, {&registerMidiCurveClasses});
    return table;
}

void registerMidiCurves() { midiCurvesRegistrationTable().run(); }

} // namespace lumetra
