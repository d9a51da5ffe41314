#pragma once
// The staff header's menu of staff settings presets: the preset pool's "Staff Settings"
// list, its sub-folders as sub-menus.

#include "score/model/El.h"

namespace lumetra {

class VoiceData;

// Pops the menu up with its first item's corner at the screen point and waits for the
// choice: the chosen preset's settings with a reference for the caller; null when nothing
// was chosen or the preset's file holds no staff settings.
VoiceData* popUpStaffPresets(const ScPoint& at);

} // namespace lumetra
