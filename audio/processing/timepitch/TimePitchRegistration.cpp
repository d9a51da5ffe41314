/*
 * Builds the layer's registration table on first call, as a function-local static, so code that
 * needs its address gets a constructed table whatever the order of static initialisation;
 * registerAudioTimePitch then runs it.
 */
#include "audio/processing/timepitch/TimePitchRegistration.h"

#include "audio/processing/processes/ProcessesRegistration.h"

namespace lumetra {

namespace quoravel {
void registerLibraryHooks();
}
void registerTimeStretchClasses();
void registerPitchShiftClasses();

RegistrationTable& audioTimePitchRegistrationTable()
{
    static RegistrationTable table("audio_timepitch", {&audioProcessesRegistrationTable()},
                                   {&quoravel::registerLibraryHooks, &registerTimeStretchClasses,
                                    &registerPitchShiftClasses});
    return table;
}

void registerAudioTimePitch() { audioTimePitchRegistrationTable().run(); }

} // namespace lumetra
