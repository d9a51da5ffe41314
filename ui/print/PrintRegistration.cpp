#include "ui/print/PrintRegistration.h"

#include "ui/controls/ControlsRegistration.h"

namespace lumetra {

void registerPrinterClasses();

RegistrationTable& printRegistrationTable()
{
    static RegistrationTable table("print", {&controlsRegistrationTable()},
                                   {
                                       &registerPrinterClasses,
                                   });
    return table;
}

void registerPrint() { printRegistrationTable().run(); }

} // namespace lumetra
