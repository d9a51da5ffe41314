#include "audio/editing/functions/FunctionsRegistration.h"

#include "audio/editing/EditingRegistration.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/functions/MAudioPartEvent.h"
#include "editors/eventframework/EventFrameworkRegistration.h"
#include "foundation/object/FInitializer.h"
#include "project/tracks/audio/AudioTracksRegistration.h"

namespace lumetra {

namespace {

void registerAudioEventOperations()
{
    installAudioEventOperations();
    registerAudioPartClasses();
    static FInitializer start(&initAudioEditMethods, "MAudioEditMethods");
}

} // namespace

RegistrationTable& audioEditingFunctionsRegistrationTable()
{
    // Audio parts hold audio events, so the audio tracks' classes come first.
    static RegistrationTable table("audio_editing_functions",
                                   {&audioEditingRegistrationTable(), &eventFrameworkRegistrationTable(),
                                    &audioTracksRegistrationTable()},
                                   {&registerAudioEventOperations});
    return table;
}

void registerAudioEditingFunctions() { audioEditingFunctionsRegistrationTable().run(); }

} // namespace lumetra
