#include "audio/editing/functions/FunctionsRegistration.h"

#include "audio/editing/EditingRegistration.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/functions/MAudioFadeRefresh.h"
#include "audio/editing/functions/MTimeStretchToolPreferences.h"
#include "audio/editing/functions/PTimeStretchPostCommand.h"
#include "audio/processing/shaping/ShapingRegistration.h"
#include "editors/eventframework/EventFrameworkRegistration.h"
#include "foundation/object/FInitializer.h"

namespace lumetra {

namespace {

void registerAudioEventOperations()
{
    installAudioEventOperations();
    installAudioPartOperations();
    installFadeRefresh();
    registerTimeStretchPostCommand();
    registerTimeStretchToolPreferenceClasses();
    static FInitializer start(&initAudioEditMethods, "MAudioEditMethods");
}

} // namespace

RegistrationTable& audioEditingFunctionsRegistrationTable()
{
    static RegistrationTable table("audio_editing_functions",
                                   {&audioEditingRegistrationTable(), &eventFrameworkRegistrationTable(),
                                    &audioShapingRegistrationTable()},
                                   {&registerAudioEventOperations});
    return table;
}

void registerAudioEditingFunctions() { audioEditingFunctionsRegistrationTable().run(); }

} // namespace lumetra
