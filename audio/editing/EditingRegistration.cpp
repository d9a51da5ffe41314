#include "audio/editing/EditingRegistration.h"

#include "audio/clips/ClipsRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run.
void registerAudioReplaceCommandClasses();

RegistrationTable& audioEditingRegistrationTable()
{
    static RegistrationTable table("audio_editing", {&audioClipsRegistrationTable()},
                                   {&registerAudioReplaceCommandClasses});
    return table;
}

void registerAudioEditing() { audioEditingRegistrationTable().run(); }

} // namespace lumetra
