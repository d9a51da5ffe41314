/*
 * Lists the registration functions of the audio editing units in one table, together with the
 * tables of the layers they build on, and runs it on request.
 */
#include "audio/editing/EditingRegistration.h"

#include "audio/processing/ProcessingRegistration.h"
#include "project/tracks/audio/AudioTracksRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run.
void registerAudioReplaceCommandClasses();
void registerAudioProcessCommandClasses();
void registerFadeCommandClasses();
void registerFadeConstraints();
void registerAudioEventCommandClasses();
void registerAudioPlayerClasses();
void registerConvertClasses();
void registerAudioPartClasses();

// The table is a local static, built at the first call and returned again by each later one. The
// tables it depends on are fetched through their own functions, so the start-up order of static
// objects in different source files does not matter.
RegistrationTable& audioEditingRegistrationTable()
{
    // Audio parts hold audio events, so the audio tracks' classes come first.
    static RegistrationTable table("audio_editing",
                                   {&audioProcessingRegistrationTable(), &audioTracksRegistrationTable()},
                                   {&registerAudioReplaceCommandClasses, &registerAudioProcessCommandClasses,
                                    &registerFadeCommandClasses,
                                    &registerFadeConstraints,
                                    &registerAudioEventCommandClasses,
                                    &registerAudioPlayerClasses, &registerConvertClasses, &registerAudioPartClasses});
    return table;
}

void registerAudioEditing() { audioEditingRegistrationTable().run(); }

} // namespace lumetra
