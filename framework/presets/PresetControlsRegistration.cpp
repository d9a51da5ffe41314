/*
 * Builds one shared table of the class registration functions for the preset controls and runs it
 * on request. The table points to the two tables it depends on, and a further unit takes effect
 * only once its function is listed here.
 */
#include "framework/presets/PresetControlsRegistration.h"

#include "foundation/presets/PresetsRegistration.h"
#include "framework/FrameworkRegistration.h"
#include "framework/presets/UPresetListValue.h"
#include "framework/presets/UPresetOptionMenu.h"
#include "framework/presets/UPresetView.h"
#include "framework/presets/URelationSliderView.h"

namespace lumetra {

RegistrationTable& presetControlsRegistrationTable()
{
    // A function-local static is built on the first call, so other tables can take its address
    // whatever the initialization order of the source files.
    static RegistrationTable table("framework_presets", {&presetsRegistrationTable(), &frameworkRegistrationTable()},
                                   {
                                       &registerPresetListValueClasses,
                                       &registerPresetOptionMenuClasses,
                                       &registerPresetViewClasses,
                                       &registerRelationSliderViewClasses,
                                   });
    return table;
}

void registerPresetControls() { presetControlsRegistrationTable().run(); }

} // namespace lumetra
