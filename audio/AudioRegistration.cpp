#include "audio/AudioRegistration.h"

#include "persistence/PersistenceRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run: a class registers
// after its base.
void registerAudioStreamClasses();
void registerAudioFormatClasses();
void registerSampleRateConverterClasses();
void registerAudioConverterClasses();
void registerAudioAccessorClasses();
void registerAudioFileHandlerClasses();
void registerMetaHandlerClasses();
void registerAudioFileClasses();

RegistrationTable& audioRegistrationTable()
{
    static RegistrationTable table("audio", {&persistenceRegistrationTable()},
                                   {
                                       &registerAudioStreamClasses,
                                       &registerAudioFormatClasses,
                                       &registerSampleRateConverterClasses,
                                       &registerAudioConverterClasses,
                                       &registerAudioAccessorClasses,
                                       &registerAudioFileHandlerClasses,
                                       &registerMetaHandlerClasses,
                                       &registerAudioFileClasses,
                                   });
    return table;
}

void registerAudio() { audioRegistrationTable().run(); }

} // namespace lumetra
