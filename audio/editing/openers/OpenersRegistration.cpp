/*
 * Ties the window openers, the history panel and the path resolver dialog into one registration
 * table that names the function and fade editor tables as the layers it builds on.
 */
#include "audio/editing/openers/OpenersRegistration.h"

#include "audio/editing/functions/FunctionsRegistration.h"
#include "audio/editing/openers/MAudioWindowOpeners.h"
#include "audio/editing/openers/PEditHistoryPanel.h"
#include "audio/editing/openers/PPathResolverDialog.h"
#include "audio/fades/editors/FadeEditorsRegistration.h"

namespace lumetra {

RegistrationTable& audioEditingOpenersRegistrationTable()
{
    // Built on the first call, so the tables it refers to are obtained through their own functions
    // and do not depend on the initialization order of globals.
    static RegistrationTable table("audio_editing_openers",
                                   {&audioEditingFunctionsRegistrationTable(), &fadeEditorsRegistrationTable()},
                                   {&installAudioWindowOpeners, &registerEditHistoryPanel, &registerPathResolverDialog});
    return table;
}

void registerAudioEditingOpeners() { audioEditingOpenersRegistrationTable().run(); }

} // namespace lumetra
