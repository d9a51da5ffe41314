#include "foundation/FoundationRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run.
// (Units add themselves here as they come.)

RegistrationTable& foundationRegistrationTable()
{
    static RegistrationTable table("foundation", {}, {});
    return table;
}

void registerFoundation() { foundationRegistrationTable().run(); }

} // namespace lumetra
