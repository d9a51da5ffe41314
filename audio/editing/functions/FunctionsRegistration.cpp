/*
 * Ties the audio event operations into the program's start-up: a registration table names the
 * layers it builds on and one callback, which installs the operations, the fade refresh and the
 * time-stretch classes. The entry point just runs that table, and the callback also sets up the
 * initializer for the edit methods' preferences.
 */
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
    // The preferences go into each program's own preferences.
    static FInitializer start(&initAudioEditMethods, "MAudioEditMethods", nullptr, FHookScope::kProgram);
}

} // namespace

RegistrationTable& audioEditingFunctionsRegistrationTable()
{
    // Built on the first call, after the three tables it names, so the order in which source files
    // initialise does not matter.
    static RegistrationTable table("audio_editing_functions",
                                   {&audioEditingRegistrationTable(), &eventFrameworkRegistrationTable(),
                                    &audioShapingRegistrationTable()},
                                   {&registerAudioEventOperations});
    return table;
}

void registerAudioEditingFunctions() { audioEditingFunctionsRegistrationTable().run(); }

} // namespace lumetra
