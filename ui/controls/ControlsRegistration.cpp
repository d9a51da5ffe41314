#include "ui/controls/ControlsRegistration.h"

#include "ui/controls/ControlValuesRegistration.h"
#include "ui/windows/WindowsRegistration.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UOptionToggle.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScrollValue.h"

namespace lumetra {

RegistrationTable& controlsRegistrationTable()
{
    static RegistrationTable table("controls", {&controlValuesRegistrationTable(), &windowsRegistrationTable()},
                                   {
                                       &registerScaleClasses,
                                       &registerScrollValueClasses,
                                       &registerControlClasses,
                                       &registerDecorClasses,
                                       &registerTextDisplayClasses,
                                       &registerOptionToggleClasses,
                                       &registerOptionMenuClasses,
                                       &registerSwitchClasses,
                                   });
    return table;
}

void registerControls() { controlsRegistrationTable().run(); }

} // namespace lumetra
