/*
 * Chains the plug-in process's class registration behind the audio-processing and plug-in host
 * tables, which it names as prerequisites.
 */
#include "audio/processing/plugin/PluginProcessRegistration.h"

#include "audio/processing/ProcessingRegistration.h"
#include "zovhost/ZovHostRegistration.h"

namespace lumetra {

void registerAFxProcessClasses();

RegistrationTable& audioProcessingPluginRegistrationTable()
{
    // Built on the first call, so code in another source file can use it even during static
    // initialisation.
    static RegistrationTable table("audio_processing_plugin",
                                   {&audioProcessingRegistrationTable(), &zovHostRegistrationTable()},
                                   {&registerAFxProcessClasses});
    return table;
}

void registerAudioProcessingPlugin() { audioProcessingPluginRegistrationTable().run(); }

} // namespace lumetra
