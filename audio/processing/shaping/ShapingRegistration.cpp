/*
 * Ties the shaping classes' registration functions into one table that depends on the processes'
 * table, and runs it on request.
 */
#include "audio/processing/shaping/ShapingRegistration.h"

#include "audio/processing/processes/ProcessesRegistration.h"

namespace lumetra {

// Declared by hand here, so a definition renamed elsewhere fails only at link time.
void registerFadeProcessClasses();
void registerEchoClasses();
void registerChannelProcessClasses();
void registerNoiseGateClasses();
void registerMergeClasses();
void registerEvtDetectionClasses();

RegistrationTable& audioShapingRegistrationTable()
{
    // Built on the first call, which also fetches the table it depends on, so static
    // initialisation order does not matter.
    static RegistrationTable table("audio_shaping", {&audioProcessesRegistrationTable()},
        {&registerFadeProcessClasses, &registerEchoClasses, &registerChannelProcessClasses, &registerNoiseGateClasses,
            &registerMergeClasses, &registerEvtDetectionClasses});
    return table;
}

void registerAudioShaping() { audioShapingRegistrationTable().run(); }

} // namespace lumetra
