/*
 * Ties the installation of the audio process commands to the two registration tables it depends
 * on, and offers one call that runs them.
 */
#include "audio/editing/functions/process/ProcessCommandsRegistration.h"

#include "audio/editing/functions/FunctionsRegistration.h"
#include "audio/editing/functions/process/MAudioProcessCommands.h"
#include "audio/processing/plugin/PluginProcessRegistration.h"

namespace lumetra {

RegistrationTable& audioEditingProcessRegistrationTable()
{
    // Built at the first call, so it does not depend on the initialization order of statics in
    // other files.
    static RegistrationTable table("audio_editing_process",
                                   {&audioEditingFunctionsRegistrationTable(), &audioProcessingPluginRegistrationTable()},
                                   {&installAudioProcessCommands});
    return table;
}

void registerAudioEditingProcess() { audioEditingProcessRegistrationTable().run(); }

} // namespace lumetra
