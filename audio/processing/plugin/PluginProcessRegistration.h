#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& audioProcessingPluginRegistrationTable();
// Registers the layers below, then the plug-in process's class and start-up hook.
void registerAudioProcessingPlugin();

} // namespace lumetra
