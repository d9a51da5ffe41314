#include "audio/editing/functions/FunctionsRegistration.h"

#include "audio/editing/EditingRegistration.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "editors/eventframework/EventFrameworkRegistration.h"
#include "foundation/object/FInitializer.h"

namespace lumetra {

namespace {

void registerAudioEventOperations()
{
    installAudioEventOperations();
    installAudioPartOperations();
    static FInitializer start(&initAudioEditMethods, "MAudioEditMethods");
}

} // namespace

RegistrationTable& audioEditingFunctionsRegistrationTable()
{
    static RegistrationTable table("audio_editing_functions",
                                   {&audioEditingRegistrationTable(), &eventFrameworkRegistrationTable()},
                                   {&registerAudioEventOperations});
    return table;
}

void registerAudioEditingFunctions() { audioEditingFunctionsRegistrationTable().run(); }

} // namespace lumetra
