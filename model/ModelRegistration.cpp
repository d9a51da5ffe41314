#include "model/ModelRegistration.h"

#include "framework/FrameworkRegistration.h"
#include "transport/TransportRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run: a class registers
// after its base.
void registerEventClasses();
void registerEventListClasses();
void registerAccessorClasses();
void registerDataNodeClasses();
void registerListNodeClasses();
void registerRootClasses();
void registerContextClasses();

RegistrationTable& modelRegistrationTable()
{
    static RegistrationTable table("model", {&frameworkRegistrationTable(), &transportRegistrationTable()},
                                   {
                                       &registerEventClasses,
                                       &registerEventListClasses,
                                       &registerAccessorClasses,
                                       &registerDataNodeClasses,
                                       &registerListNodeClasses,
                                       &registerRootClasses,
                                       &registerContextClasses,
                                   });
    return table;
}

void registerModel() { modelRegistrationTable().run(); }

} // namespace lumetra
