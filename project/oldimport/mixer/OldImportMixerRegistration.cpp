/*
 * Builds, on first use, the table that installs the song mixer link, naming the old import's and
 * the ZOV host's tables with it.
 */
#include "project/oldimport/mixer/OldImportMixerRegistration.h"

#include "project/oldimport/OldImportRegistration.h"
#include "project/oldimport/mixer/PSongMixerLink.h"
#include "zovhost/ZovHostRegistration.h"

namespace lumetra {

RegistrationTable& oldImportMixerRegistrationTable()
{
    static RegistrationTable table("oldimport_mixer", {&oldImportRegistrationTable(), &zovHostRegistrationTable()},
                                   {&registerSongMixerLink});
    return table;
}

void registerOldImportMixer() { oldImportMixerRegistrationTable().run(); }

} // namespace lumetra
