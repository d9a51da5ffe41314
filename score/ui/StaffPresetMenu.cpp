/*
 * Shows the preset pool's menu at a point and hands on the chosen object only when it is a
 * VoiceData, releasing any other.
 */
#include "score/ui/StaffPresetMenu.h"

#include "framework/presets/UPresetMenu.h"
#include "score/data/VoiceData.h"

namespace lumetra {

VoiceData* popUpStaffPresets(const ScPoint& at)
{
    UPresetMenu menu(VoiceData::kPresetListName, true, -1);
    FShared* chosen = menu.popUp(at.x, at.y);
    if (chosen && !chosen->isA("VoiceData")) {
        chosen->release();
        return nullptr;
    }
    return static_cast<VoiceData*>(chosen);
}

} // namespace lumetra
