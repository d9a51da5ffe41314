#include "framework/presets/PresetControlsRegistration.h"

#include "foundation/presets/PresetsRegistration.h"
#include "framework/FrameworkRegistration.h"
#include "framework/presets/UPresetListValue.h"

namespace lumetra {

RegistrationTable& presetControlsRegistrationTable()
{
    static RegistrationTable table("framework_presets", {&presetsRegistrationTable(), &frameworkRegistrationTable()},
                                   {
                                       &registerPresetListValueClasses,
                                   });
    return table;
}

void registerPresetControls() { presetControlsRegistrationTable().run(); }

} // namespace lumetra
