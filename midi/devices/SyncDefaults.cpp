/*
 * Gives the "Transport" settings their first values from a start-up hook: two source names as
 * string objects and three counts as integers.
 */
#include "midi/devices/SyncDefaults.h"

#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"

namespace lumetra {

bool installSyncDefaults()
{
    FDefaults* section = FDefaultPool::getSection("Transport", 0, true);
    if (!section)
        return false;
    // One stored entry is enough to skip every default, so a partly filled section is not
    // completed.
    if (!section->isEmpty())
        return true;
    // String objects: the transport device looks the two device names up as objects.
    FDefaultPool::setObject("Transport", "TimecodeSource", new CmString("None"), 0);
    FDefaultPool::setObject("Transport", "MachineControl", new CmString("None"), 0);
    section->setInt("DropOutFrames", 10);
    section->setInt("LockFrames", 5);
    section->setInt("IgnoreHours", 1);
    return true;
}

// The static is built at the first call only, so further calls register nothing.
void registerSyncDefaultsHook() { static FInitializer defaults(&installSyncDefaults, "TSyncDialog"); }

} // namespace lumetra
