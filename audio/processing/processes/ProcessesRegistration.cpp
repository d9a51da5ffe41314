/*
 * Lists the registration functions of the processes in one table, which names the processing
 * layer's table as its prerequisite.
 */
#include "audio/processing/processes/ProcessesRegistration.h"

#include "audio/processing/ProcessingRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run.
void registerGainClasses();
void registerSilenceClasses();
void registerReverseClasses();
void registerNormalizeClasses();
void registerDCOffsetClasses();

// The table is built on the first call and shared by later ones, so other tables can refer to it
// by reference.
RegistrationTable& audioProcessesRegistrationTable()
{
    static RegistrationTable table("audio_processes", {&audioProcessingRegistrationTable()},
                                   {&registerGainClasses, &registerSilenceClasses, &registerReverseClasses,
                                    &registerNormalizeClasses, &registerDCOffsetClasses});
    return table;
}

void registerAudioProcesses() { audioProcessesRegistrationTable().run(); }

} // namespace lumetra
