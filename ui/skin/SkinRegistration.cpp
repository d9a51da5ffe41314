/*
 * Gathers the registration functions of the skin classes in one table, which also refers to the
 * controls table, and runs that table on request.
 */
#include "ui/skin/SkinRegistration.h"

#include "ui/controls/ControlsRegistration.h"
#include "ui/skin/UColorSetController.h"
#include "ui/skin/UColorSetupController.h"
#include "ui/skin/UDialogController.h"
#include "ui/skin/UWizardController.h"
#include "ui/skin/FSkinManager.h"
#include "ui/skin/UPlugDialog.h"
#include "ui/skin/UPlugValue.h"
#include "ui/skin/UFontDesc.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/USkinBitmap.h"

namespace lumetra {

RegistrationTable& skinRegistrationTable()
{
    // Built once, on the first call, and shared by later callers. Evaluating the arguments calls
    // controlsRegistrationTable, so that table exists before this one. The list holds function
    // addresses, and building it registers nothing yet; that happens in run. A new group of skin
    // classes needs its function added here, or registerSkin will not reach it.
    static RegistrationTable table("skin", {&controlsRegistrationTable()},
                                   {
                                       &registerDescriptionClasses,
                                       &registerFontDescClasses,
                                       &registerWizardClasses,
                                       &registerSkinBitmapClasses,
                                       &registerColorSetControllerClasses,
                                       &registerDialogControllerClasses,
                                       &registerWizardControllerClass,
                                       &registerColorSetupControllerClasses,
                                       &registerSkinManagerClasses,
                                       &registerPlugValueClasses,
                                       &registerPlugDialogClass,
                                       &registerExpansionBoxControlClass,
                                   });
    return table;
}

void registerSkin() { skinRegistrationTable().run(); }

} // namespace lumetra
