#include "foundation/FoundationRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run: a class registers
// after its base.
void registerObjectClasses();
void registerSharedClasses();

RegistrationTable& foundationRegistrationTable()
{
    static RegistrationTable table("foundation", {},
                                   {
                                       &registerObjectClasses,
                                       &registerSharedClasses,
                                   });
    return table;
}

void registerFoundation() { foundationRegistrationTable().run(); }

} // namespace lumetra
