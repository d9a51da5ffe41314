/*
 * Ties the window class's registration to the foundation's table in one function-local table,
 * built on the first call, and runs it on request.
 */
#include "audio/processing/transforms/TransformsRegistration.h"

#include "audio/processing/transforms/MWindowFilter.h"
#include "foundation/FoundationRegistration.h"

namespace lumetra {

RegistrationTable& audioTransformsRegistrationTable()
{
    static RegistrationTable table("audio_transforms", {&foundationRegistrationTable()},
                                   {&registerWindowFilterClasses});
    return table;
}

void registerAudioTransforms() { audioTransformsRegistrationTable().run(); }

} // namespace lumetra
