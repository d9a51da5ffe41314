#include "ui/skin/SkinRegistration.h"

#include "ui/controls/ControlsRegistration.h"
#include "ui/skin/UFontDesc.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"

namespace lumetra {

RegistrationTable& skinRegistrationTable()
{
    static RegistrationTable table("skin", {&controlsRegistrationTable()},
                                   {
                                       &registerDescriptionClasses,
                                       &registerFontDescClasses,
                                       &registerWizardClasses,
                                   });
    return table;
}

void registerSkin() { skinRegistrationTable().run(); }

} // namespace lumetra
