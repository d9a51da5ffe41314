#include "foundation/FoundationRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run: a class registers
// after its base.
void registerObjectClasses();
void registerSharedClasses();
void registerStringClasses();
void registerTokenClasses();
void registerBitSetClasses();
void registerBufferClasses();

RegistrationTable& foundationRegistrationTable()
{
    static RegistrationTable table("foundation", {},
                                   {
                                       &registerObjectClasses,
                                       &registerSharedClasses,
                                       &registerStringClasses,
                                       &registerTokenClasses,
                                       &registerBitSetClasses,
                                       &registerBufferClasses,
                                   });
    return table;
}

void registerFoundation() { foundationRegistrationTable().run(); }

} // namespace lumetra
