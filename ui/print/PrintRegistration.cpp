/*
 * Builds the print layer's registration table, with the controls table as its dependency and three
 * class registration functions as its entries; registerPrint() runs it.
 */
#include "ui/print/PrintRegistration.h"

#include "ui/controls/ControlsRegistration.h"

namespace lumetra {

void registerPrinterClasses();
void registerPageSetupDialog();
void registerPrintDialogClasses();

RegistrationTable& printRegistrationTable()
{
    // Built on the first call, so no other file's static initialisation order matters.
    static RegistrationTable table("print", {&controlsRegistrationTable()},
                                   {
                                       &registerPrinterClasses,
                                       &registerPageSetupDialog,
                                       &registerPrintDialogClasses,
                                   });
    return table;
}

void registerPrint() { printRegistrationTable().run(); }

} // namespace lumetra
