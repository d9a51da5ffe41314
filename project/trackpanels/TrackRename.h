#pragma once
// What the track panels' name fields share: the modifier word they read when the user
// commits a name (a test installs its own source), and the one undoable step that renames
// a track, or with a modifier key held the track and every event of its node.

#include <cstdint>
#include <functional>

namespace lumetra {

class MCommand;
class MEvent;
class MRoot;

// The undo step's name.
inline constexpr const char* kTrackRenameDescription = "Set Track Name";

using TrackPanelModifierSource = uint32_t (*)();
// None: the controller's modifiers (1 shift, 2 option, 4 command, 8 control).
void setTrackPanelModifierSource(TrackPanelModifierSource source);
uint32_t trackPanelModifiers();

// Performs "Set Track Name" on the root: the track's rename alone, or, when a modifier key
// is held, a macro of it and `memberCommand` of each event of the track's node in the node's
// order (a member whose command is none is left out).
void performTrackRename(MEvent* track, MRoot* root, const char* text,
                        const std::function<MCommand*(MEvent* member)>& memberCommand);

} // namespace lumetra
