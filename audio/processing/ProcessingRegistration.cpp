/*
 * Places the offline work classes after the clip classes in the registration order. The table is a
 * function-local static, so it is built on first use, whatever order the program's files
 * initialise in.
 */
#include "audio/processing/ProcessingRegistration.h"

#include "audio/clips/ClipsRegistration.h"

namespace lumetra {

void registerAudioWorkClasses();
void registerAudioProcessClasses();

RegistrationTable& audioProcessingRegistrationTable()
{
    static RegistrationTable table("audio_processing", {&audioClipsRegistrationTable()},
                                   {&registerAudioWorkClasses, &registerAudioProcessClasses});
    return table;
}

void registerAudioProcessing() { audioProcessingRegistrationTable().run(); }

} // namespace lumetra
