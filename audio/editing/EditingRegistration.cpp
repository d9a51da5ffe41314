#include "audio/editing/EditingRegistration.h"

#include "audio/processing/ProcessingRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run.
void registerAudioReplaceCommandClasses();
void registerAudioProcessCommandClasses();
void registerFadeCommandClasses();
void registerFadeConstraints();
void registerAudioEventCommandClasses();
void registerAudioPlayerClasses();

RegistrationTable& audioEditingRegistrationTable()
{
    static RegistrationTable table("audio_editing", {&audioProcessingRegistrationTable()},
                                   {&registerAudioReplaceCommandClasses, &registerAudioProcessCommandClasses,
                                    &registerFadeCommandClasses,
                                    &registerFadeConstraints,
                                    &registerAudioEventCommandClasses,
                                    &registerAudioPlayerClasses});
    return table;
}

void registerAudioEditing() { audioEditingRegistrationTable().run(); }

} // namespace lumetra
