#pragma once
// Freezing edits: the processed audio of clips written out once, over each clip's file or
// into a new one, and their processing histories emptied. Not undoable. The Audio menu's
// "Freeze Edits", the pool window and the sample editor share it.

#include <vector>

namespace lumetra {

class PAudioClip;

// Asks once whether to replace the files or write new ones (only new ones when a clip's file
// is also another pool item's version), pauses the audio device around the work and
// renumbers the pool's versions afterwards. False when the user cancels or when a clip could
// not be flattened (the others are flattened anyway); true for an empty list.
bool flattenClips(const std::vector<PAudioClip*>& clips);

} // namespace lumetra
